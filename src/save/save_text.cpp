/*
 * Converts numbers, flags and whole documents to and from the text of a save. The number
 * conversions rest on charconv, which ignores the locale, so the decimal sign stays a point
 * everywhere. Float checks its own output through ParseFloat and adds digits when the value would
 * not come back exactly. The parsers take the whole text or return nothing, which lets callers
 * tell a bad value from a zero.
 */
#include "save/save_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace wh::save_text {

namespace {

// `v` (finite, non-zero) in the general form with `precision` significant digits.
std::string General(float v, int precision) {
  char buf[64];
  // Scientific form has one digit before the point, hence precision - 1 after it. All rounding
  // happens here; the rest only moves the point.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
  std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp = 0;
  std::string_view es = sci.substr(e + 1);
  if (!es.empty() && es.front() == '+') es.remove_prefix(1);
  std::from_chars(es.data(), es.data() + es.size(), exp);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  // Exponents from -4 to precision - 1 are written plainly. 0.05 has digits "5" and exponent -2,
  // giving "0." with one zero and the 5; 1234.5 has "12345" and 3, so four digits precede the
  // point; 1500 has "15" and 3 and gets two zeros. At seven digits, 1e7 becomes "1E+07".
  if (exp > -5 && exp < precision) {
    if (exp < 0) {
      out += "0.";
      out.append(static_cast<size_t>(-exp - 1), '0');
      out += digits;
    } else {
      size_t whole = static_cast<size_t>(exp) + 1;
      if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
      } else {
        out += digits.substr(0, whole);
        out += '.';
        out += digits.substr(whole);
      }
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  char tail[16];
  int a = exp < 0 ? -exp : exp;
  std::snprintf(tail, sizeof tail, "E%c%02d", exp < 0 ? '-' : '+', a);
  return out + tail;
}

bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

std::string Float(float v) {
  // ParseFloat refuses these words, so a value that is not finite is written but not read back.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  std::string seven = General(v, 7);
  // Seven digits are enough for 0.1 but not for a third: "0.3333333" reads back as a neighbouring
  // float, so nine are written, "0.333333343". Nine digits identify any float.
  std::optional<float> back = ParseFloat(seven);
  if (back && SameBits(*back, v)) return seven;
  return General(v, 9);
}

std::string Int(int v) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::optional<float> ParseFloat(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // from_chars would also take "inf" and "nan"; positions and angles must be numbers.
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '-' ||
                     s.front() == '.'))
    return std::nullopt;
  // Catches what the first-character test lets through, such as "-inf".
  if (s.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return std::nullopt;
  float v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // Trailing text such as "1.5e" and values too large for a float, such as "1e99", give nothing.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int> ParseInt(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // "12a" and "1.5" stop before the end and 2147483648 does not fit an int, so all three give
  // nothing.
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<bool> ParseBool(std::string_view s) {
  auto is = [&](std::string_view word) {
    // Equal lengths are needed before std::equal, which reads as many characters of the word as
    // the text has. Only the text is lowered, so the words must be lower case.
    return s.size() == word.size() &&
           std::equal(s.begin(), s.end(), word.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == b;
           });
  };
  if (is("true")) return true;
  if (is("false")) return false;
  return std::nullopt;
}

std::string Document(const pugi::xml_document& doc) {
  std::ostringstream out;
  // No XML declaration is written; SaveFile::Read names UTF-8 itself when it parses.
  doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  std::string text = out.str();
  // Lines are separated by line feeds: the last line has none after it.
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace wh::save_text
