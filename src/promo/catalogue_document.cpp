#include "promo/catalogue_document.h"

#include <algorithm>
#include <charconv>
#include <functional>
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

// Calls piece(text, line) for every piece between opening tags, in order; pieces may be empty.
// `line` is that of the piece's first character.
template <class F>
void ForEachPiece(std::string_view text, F piece) {
  size_t start = 0, counted = 0;
  int line = 1;
  auto emit = [&](size_t end) {
    line += static_cast<int>(std::count(text.begin() + counted, text.begin() + start, '\n'));
    counted = start;
    piece(text.substr(start, end - start), line);
  };
  for (size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1)) {
    size_t len = 0;
    for (std::string_view tag : kOpenTags)
      if (text.size() - i >= tag.size() && text[i + 1] == tag[1] &&
          text.compare(i, tag.size(), tag) == 0)
        len = tag.size();
    if (!len) continue;
    emit(i);
    start = i + len;
    i = start - 1;
  }
  emit(text.size());
}

size_t Hash(std::string_view s) {
  return std::hash<std::string_view>{}(s);
}

}  // namespace

long CatalogueDocument::Enter(size_t i) {
  size_t mask = slots_.size() - 1;
  for (size_t at = Hash(pairs[i].first) & mask;; at = (at + 1) & mask) {
    uint32_t slot = slots_[at];
    if (slot == 0) {
      slots_[at] = static_cast<uint32_t>(i + 1);
      return -1;
    }
    if (pairs[slot - 1].first == pairs[i].first) return static_cast<long>(slot - 1);
  }
}

const std::string* CatalogueDocument::Find(std::string_view key) const {
  if (slots_.empty()) return nullptr;
  size_t mask = slots_.size() - 1;
  for (size_t at = Hash(key) & mask;; at = (at + 1) & mask) {
    uint32_t slot = slots_[at];
    if (slot == 0) return nullptr;
    if (pairs[slot - 1].first == key) return &pairs[slot - 1].second;
  }
}

const std::string& CatalogueDocument::Value(std::string_view key) const {
  static const std::string none;
  const std::string* v = Find(key);
  return v ? *v : none;
}

std::map<std::string, std::string> CatalogueDocument::ToMap() const {
  return std::map<std::string, std::string>(pairs.begin(), pairs.end());
}

CatalogueDocument CatalogueDocument::Read(std::string_view text, const std::string& where) {
  CatalogueDocument doc;
  if (text.size() > kMaxBytes) {
    doc.error = where + ": document of " + std::to_string(text.size()) + " bytes is larger than " +
                std::to_string(kMaxBytes);
    return doc;
  }
  // The k-th key pairs with the k-th value, whichever comes first: both go straight to `pairs`.
  auto& pairs = doc.pairs;
  std::vector<int> lines;  // of each key
  // A guess from the size (a usual pair with its indentation takes 40 bytes or more), not a bound.
  pairs.reserve(text.size() / 40);
  lines.reserve(text.size() / 40);
  size_t keys = 0, values = 0;
  std::string scratch;
  auto slot = [&](size_t k) -> std::pair<std::string, std::string>& {
    if (k >= pairs.size()) pairs.resize(k + 1);
    return pairs[k];
  };
  auto key = [&](std::string_view name, int line) {
    slot(keys++).first = name;
    lines.push_back(line);
  };
  ForEachPiece(text, [&](std::string_view s, int line) {
    // The usual piece holds one tag, its closing one, and then only white space: read at once.
    size_t lt = s.find('<');
    if (lt != std::string_view::npos && s.find('<', lt + 1) == std::string_view::npos) {
      std::string_view tail = s.substr(lt);
      bool isKey = tail.starts_with("</key>");
      bool isValue = !isKey && (tail.starts_with("</string>") || tail.starts_with("</integer>"));
      if (!isKey && !isValue) return;
      size_t len = isKey ? 6 : (tail[2] == 's' ? 9 : 10);
      if (Trim(tail.substr(len)).empty()) {
        if (isKey)
          key(Trim(s.substr(0, lt)), line);
        else
          slot(values++).second = Trim(s.substr(0, lt));
        return;
      }
    }
    if (s.find("</key>") != std::string_view::npos) {
      key(WithoutTag(s, "</key>", &scratch), line);
    }
    std::string_view close;
    if (s.find("</string>") != std::string_view::npos)
      close = "</string>";
    else if (s.find("</integer>") != std::string_view::npos)
      close = "</integer>";
    else
      return;
    if (s.find("</dict>") != std::string_view::npos) {
      // The last value: everything from its closing tag on is the document's end.
      size_t end = s.find("</");
      if (end != 0) slot(values++).second = Trim(s.substr(0, end));
    } else {
      slot(values++).second = WithoutTag(s, close, &scratch);
    }
  });
  std::string missing = values < keys ? pairs[values].first : std::string();
  // Checked in key order, as far as there are values: a repeat before a missing value is the
  // fault named.
  size_t paired = std::min(keys, values);
  pairs.resize(paired);  // values beyond the keys are ignored
  size_t size = 16;
  while (size < paired * 2) size *= 2;
  doc.slots_.assign(size, 0);
  for (size_t k = 0; k < paired; ++k) {
    long first = doc.Enter(k);
    if (first >= 0) {
      doc.error = where + ":" + std::to_string(lines[k]) + ": key '" + pairs[k].first +
                  "' repeated (first at line " + std::to_string(lines[first]) + ")";
      pairs.resize(k);
      doc.slots_.clear();
      return doc;
    }
  }
  if (values < keys)
    doc.error = where + ":" + std::to_string(lines[values]) + ": key '" + missing +
                "' has no value (" + std::to_string(keys) + " keys, " + std::to_string(values) +
                " values)";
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
