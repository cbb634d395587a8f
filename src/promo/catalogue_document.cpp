#include "promo/catalogue_document.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace wh {

namespace {

constexpr std::string_view kOpenTags[] = {"<key>", "<string>", "<integer>"};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string RemoveAll(std::string_view s, std::string_view tag) {
  std::string out;
  out.reserve(s.size());
  for (size_t at = 0;;) {
    size_t hit = s.find(tag, at);
    out.append(s.substr(at, hit == std::string_view::npos ? std::string_view::npos : hit - at));
    if (hit == std::string_view::npos) break;
    at = hit + tag.size();
  }
  return out;
}

// Trim(RemoveAll(s, tag)) without building a string in the usual case: one tag, then white space.
std::string_view WithoutTag(std::string_view s, std::string_view tag, std::string* scratch) {
  size_t hit = s.find(tag);
  std::string_view rest = s.substr(hit + tag.size());
  if (rest.find(tag) == std::string_view::npos && Trim(rest).empty()) return Trim(s.substr(0, hit));
  *scratch = RemoveAll(s, tag);
  return Trim(*scratch);
}

struct Piece {
  std::string_view text;
  int line;  // of the piece's first character
};

// Cuts at every opening tag; pieces may be empty.
std::vector<Piece> Cut(std::string_view text) {
  std::vector<Piece> pieces;
  size_t start = 0, counted = 0;
  int line = 1;
  for (size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1)) {
    size_t len = 0;
    for (std::string_view tag : kOpenTags)
      if (text.size() - i >= tag.size() && text[i + 1] == tag[1] &&
          text.compare(i, tag.size(), tag) == 0)
        len = tag.size();
    if (!len) continue;
    line += static_cast<int>(std::count(text.begin() + counted, text.begin() + start, '\n'));
    counted = start;
    pieces.push_back({text.substr(start, i - start), line});
    start = i + len;
    i = start - 1;
  }
  line += static_cast<int>(std::count(text.begin() + counted, text.begin() + start, '\n'));
  pieces.push_back({text.substr(start), line});
  return pieces;
}

}  // namespace

CatalogueDocument CatalogueDocument::Read(std::string_view text, const std::string& where) {
  CatalogueDocument doc;
  if (text.size() > kMaxBytes) {
    doc.error = where + ": document of " + std::to_string(text.size()) + " bytes is larger than " +
                std::to_string(kMaxBytes);
    return doc;
  }
  struct Key {
    std::string name;
    int line;
  };
  std::vector<Key> keys;
  std::vector<std::string> values;
  std::string scratch;
  for (const Piece& p : Cut(text)) {
    std::string_view s = p.text;
    if (s.find("</key>") != std::string_view::npos)
      keys.push_back({std::string(WithoutTag(s, "</key>", &scratch)), p.line});
    std::string_view close;
    if (s.find("</string>") != std::string_view::npos)
      close = "</string>";
    else if (s.find("</integer>") != std::string_view::npos)
      close = "</integer>";
    else
      continue;
    if (s.find("</dict>") != std::string_view::npos) {
      // The last value: everything from its closing tag on is the document's end.
      size_t end = s.find("</");
      if (end != 0) values.emplace_back(Trim(s.substr(0, end)));
    } else {
      values.emplace_back(WithoutTag(s, close, &scratch));
    }
  }
  doc.pairs.reserve(keys.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    const Key& key = keys[k];
    if (k >= values.size()) {
      doc.error = where + ":" + std::to_string(key.line) + ": key '" + key.name +
                  "' has no value (" + std::to_string(keys.size()) + " keys, " +
                  std::to_string(values.size()) + " values)";
      return doc;
    }
    if (!doc.values.emplace(key.name, values[k]).second) {
      int first = 0;
      for (const Key& earlier : keys)
        if (earlier.name == key.name) {
          first = earlier.line;
          break;
        }
      doc.error = where + ":" + std::to_string(key.line) + ": key '" + key.name +
                  "' repeated (first at line " + std::to_string(first) + ")";
      return doc;
    }
    doc.pairs.emplace_back(key.name, std::move(values[k]));
  }
  return doc;
}

bool CatalogueDocument::ParseCount(const std::string& text, int* out) {
  std::string_view s = text;
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return false;
  }
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  *out = v;
  return true;
}

}  // namespace wh
