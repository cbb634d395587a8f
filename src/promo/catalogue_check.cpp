/*
 * Tells from the keys alone which kind of entry document it was given, then goes through the
 * numbered entries and records for each whether it would be kept and why. KindOf settles the key
 * prefixes that Run looks for; the installed test and the category then filter the entries. A
 * banner or splash document skips an incomplete entry, while an interstitial one ends there. A
 * dropped entry says so in its own why; error is set for a bad count, a missing interstitial
 * category, or a kept entry without a picture or colour.
 */
#include "promo/catalogue_check.h"

namespace wh {

namespace {

bool HasPrefix(const CatalogueDocument& doc, std::string_view prefix) {
  for (const auto& [k, v] : doc.pairs)
    if (k.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace

// The first match wins, so a document with both interstitial and banner keys counts as
// interstitial. Root is what remains when none of these keys is found, an empty document included.
CatalogueCheck::Kind CatalogueCheck::KindOf(const CatalogueDocument& doc) {
  if (doc.Has("IntCrossPromoFirst") || HasPrefix(doc, "PortIntImage") ||
      HasPrefix(doc, "landIntImage") || HasPrefix(doc, "BgColor"))
    return Kind::Interstitial;
  if (doc.Has("BannerRefreshTime") || HasPrefix(doc, "PortBannerImage") ||
      HasPrefix(doc, "landBannerImage"))
    return Kind::Banner;
  if (doc.Has("SplashRefreshTime") || HasPrefix(doc, "PortSplashImage") ||
      HasPrefix(doc, "landSplashImage"))
    return Kind::Splash;
  return Kind::Root;
}

const char* CatalogueCheck::NameOf(Kind kind) {
  switch (kind) {
    case Kind::Banner:
      return "banner";
    case Kind::Splash:
      return "splash";
    case Kind::Interstitial:
      return "interstitial";
    case Kind::Root:
      break;
  }
  return "root";
}

CatalogueCheck CatalogueCheck::Run(const CatalogueDocument& doc, std::string_view category,
                                   const std::function<bool(const std::string&)>& installed) {
  CatalogueCheck c;
  c.kind = KindOf(doc);
  if (c.kind == Kind::Root) return c;
  auto has = [&](const std::string& k) { return doc.Has(k); };
  struct {
    const CatalogueDocument& doc;
    const std::string& at(const std::string& k) const { return doc.Value(k); }
  } d{doc};
  bool inter = c.kind == Kind::Interstitial;
  std::string port =
      inter ? "PortIntImage" : (c.kind == Kind::Banner ? "PortBannerImage" : "PortSplashImage");
  std::string land =
      inter ? "landIntImage" : (c.kind == Kind::Banner ? "landBannerImage" : "landSplashImage");
  int count = 0;
  if (!has("NumberOfGames")) {
    c.error = inter ? "no NumberOfGames: no interstitial entry is taken"
                    : "no NumberOfGames: the game would use a count stored by an earlier run";
    return c;
  }
  if (!CatalogueDocument::ParseCount(d.at("NumberOfGames"), &count)) {
    c.error = "NumberOfGames '" + d.at("NumberOfGames") + "' is not a whole number";
    return c;
  }
  // All categories are checked before any entry is looked at: with a count of 3 and no Category2,
  // entries stays empty even if entries 0 and 1 are complete.
  if (inter)
    for (int i = 0; i < count; ++i)
      if (!has("Category" + std::to_string(i))) {
        c.error = "no Category" + std::to_string(i) +
                  " below NumberOfGames: no interstitial entry "
                  "is taken";
        return c;
      }
  // The interstitial examination looks at entry 0 whatever the count, and ends at a gap.
  for (int i = 0; inter ? true : i < count; ++i) {
    std::string n = std::to_string(i), game = "Game" + n, cat = "Category" + n;
    if (!has(game) || !has(cat)) {
      if (inter) {
        // Only an index within the count gets a row. With NumberOfGames 0 and no Game0 the result
        // has neither entries nor an error.
        if (i < count)
          c.entries.push_back({i, has(game) ? d.at(game) : "", false,
                               "no " + (has(game) ? cat : game) +
                                   ": the examination ends here, later entries are not looked at"});
        break;
      }
      c.entries.push_back(
          {i, has(game) ? d.at(game) : "", false, "no " + (has(game) ? cat : game) + ": skipped"});
      continue;
    }
    Entry e{i, d.at(game), false, ""};
    if (installed(e.package)) {
      e.why = "installed on this device";
    } else if (d.at(cat) != category) {
      e.why = "category '" + d.at(cat) + "' is not '" + std::string(category) + "'";
    } else {
      // Only an entry that passed both filters needs its pictures; an installed one may lack them
      // without an error. The empty string takes the place of the colour key outside interstitials
      // and is passed over. The first missing key in this order is the one named.
      for (const std::string& k : {inter ? "BgColor" + n : std::string(), port + n, land + n})
        if (!k.empty() && !has(k)) {
          c.error = "entry " + n + " (" + e.package + ") is kept but has no " + k +
                    ": the step stops there";
          e.why = "no " + k + ": the step stops here";
          c.entries.push_back(e);
          return c;
        }
      e.kept = true;
      e.why = (inter ? "colour " + d.at("BgColor" + n) + ", " : std::string()) + "portrait " +
              d.at(port + n) + ", landscape " + d.at(land + n);
    }
    c.entries.push_back(std::move(e));
    // Counts of 0 and 1 both end here after entry 0; a count of 3 ends after entry 2.
    if (inter && i + 1 >= count) break;
  }
  return c;
}

}  // namespace wh
