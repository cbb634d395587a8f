#pragma once
// The catalogue's document format: a property-list-like text of <key> elements, each followed by
// its value in a <string> or an <integer> element. The reading rule is deliberately loose (other
// markup is ignored, nothing is nested), because published catalogues rely on it as it is.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wh {

struct CatalogueDocument {
  // Documents larger than this are refused before reading.
  static constexpr size_t kMaxBytes = 1u << 20;

  // Key and value pairs in document order.
  std::vector<std::pair<std::string, std::string>> pairs;
  std::map<std::string, std::string> values;
  // Empty when the document was read; else why not, with the line of the faulty key.
  std::string error;
  bool ok() const { return error.empty(); }

  // Reads `text`; `where` names it in the error (a file or an address).
  static CatalogueDocument Read(std::string_view text, const std::string& where = "catalogue");
  // A value as a decimal integer (an optional sign, then digits); false when it is not one.
  static bool ParseCount(const std::string& text, int* out);
};

}  // namespace wh
