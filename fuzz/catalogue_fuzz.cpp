// The reader of cross-promotion catalogue documents, which come from the maker's server.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_target.h"
#include "promo/catalogue_document.h"

WH_FUZZ_TARGET(catalogue) {
  std::string text(reinterpret_cast<const char*>(data), size);
  wh::CatalogueDocument doc = wh::CatalogueDocument::Read(text, "fuzz.plist");
  if (doc.ok())
    for (const auto& [k, v] : doc.pairs)
      if (doc.Find(k) != &v) __builtin_trap();
  int n = 0;
  for (const auto& [k, v] : doc.pairs) (void)wh::CatalogueDocument::ParseCount(v, &n);
  return 0;
}
