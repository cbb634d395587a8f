#pragma once
// The catalogue's document format: a property-list-like text of <key> elements, each followed by
// its value in a <string> or an <integer> element. The reading rule is deliberately loose (other
// markup is ignored, nothing is nested), because published catalogues rely on it as it is.
#include <cstddef>
#include <cstdint>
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
  // Empty when the document was read; else why not, with the line of the faulty key.
  std::string error;
  bool ok() const { return error.empty(); }

  // The value of `key`, or null when the document has no such key.
  const std::string* Find(std::string_view key) const;
  bool Has(std::string_view key) const { return Find(key) != nullptr; }
  // The value of `key`, or "" when there is none.
  const std::string& Value(std::string_view key) const;
  // The keys and their values, ordered by key.
  std::map<std::string, std::string> ToMap() const;

  // Reads `text`; `where` names it in the error (a file or an address).
  static CatalogueDocument Read(std::string_view text, const std::string& where = "catalogue");
  // A value as a decimal integer (an optional sign, then digits); false when it is not one.
  static bool ParseCount(const std::string& text, int* out);

 private:
  // Open addressing over `pairs`: slot = pair index + 1, 0 = empty; a power of two in size.
  std::vector<uint32_t> slots_;
  // Enters pair `i`; the index of an earlier pair of the same key, or -1.
  long Enter(size_t i);
};

}  // namespace wh
