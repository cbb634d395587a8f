#pragma once
// What the catalogue loader would make of one entry document (banner, splash or interstitial):
// the entries it keeps for a category and why it leaves each other one out. The operator's check
// before publishing a catalogue (wakehouse-cli catalogue).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "promo/catalogue_document.h"

namespace wh {

struct CatalogueCheck {
  enum class Kind { Root, Banner, Splash, Interstitial };
  struct Entry {
    int index;
    std::string package;
    bool kept;
    std::string why;  // kept: the pictures; else why it is left out
  };

  Kind kind = Kind::Root;
  std::vector<Entry> entries;
  // Empty when the loader would read the document through; else where its step stops.
  std::string error;
  bool ok() const { return error.empty(); }

  // Which document `doc` is, from its keys.
  static Kind KindOf(const CatalogueDocument& doc);
  static const char* NameOf(Kind kind);
  static CatalogueCheck Run(const CatalogueDocument& doc, std::string_view category,
                            const std::function<bool(const std::string&)>& installed);
};

}  // namespace wh
