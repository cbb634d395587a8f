#pragma once
// The value forms of the save file: ints, floats and bools as text, the same on every machine
// whatever the process locale, and the document's exact layout.
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace wh::save_text {

// 7 significant digits when that reads back to the same 32-bit value, else 9; exponent form
// ("1E-05", "1.234568E+07") below 0.0001 or when the integer part needs more digits than that;
// "-0" for negative zero.
std::string Float(float v);
std::string Int(int v);
inline const char* Bool(bool v) {
  return v ? "true" : "false";
}

// Readers: the whole text must be the value; empty when it is not (or out of range, or not a
// finite float).
std::optional<float> ParseFloat(std::string_view s);
std::optional<int> ParseInt(std::string_view s);
// "true" or "false" in any letter case.
std::optional<bool> ParseBool(std::string_view s);

// The document's text: no declaration or byte-order mark, two spaces per level, line feeds
// between lines, " />" for empty elements.
std::string Document(const pugi::xml_document& doc);

}  // namespace wh::save_text
