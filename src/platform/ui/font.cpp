/*
 * Turns UTF-8 text into positioned glyph quads backed by a bitmap atlas that fills on demand.
 * Layout decodes the text, breaks it into lines by measuring glyphs, then places each line by its
 * alignment; both steps go through GetGlyph, which rasterises a glyph the first time a code point
 * and pixel size are asked for and caches it. Growing or emptying the atlas changes its
 * generation, which makes earlier UVs useless, so Layout compares generations and runs a second
 * pass. A font that failed to load follows the same path with boxes in place of outlines.
 */
#include "platform/ui/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace wh {

namespace {
// The order must match TextAnchor, because Read and Write use the enum value as the index. Layout
// also relies on the grid of three: value 5, MiddleRight, gives row 5 / 3 = 1 and column 5 % 3 =
// 2.
constexpr const char* kAnchorNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                        "MiddleLeft", "MiddleCenter", "MiddleRight",
                                        "LowerLeft",  "LowerCenter",  "LowerRight"};
constexpr int kMaxPixelSize = 512;
constexpr size_t kMaxFontBytes = 64u << 20;
}  // namespace

void Codec<TextAnchor>::Read(TextAnchor& v, const json& j, RefResolver&) {
  if (j.is_number_integer()) {
    int i = j.get<int>();
    if (i < 0 || i > 8) throw FieldError("alignment number must be 0..8");
    v = static_cast<TextAnchor>(i);
    return;
  }
  if (j.is_string())
    for (int i = 0; i < 9; ++i)
      if (j.get<std::string>() == kAnchorNames[i]) {
        v = static_cast<TextAnchor>(i);
        return;
      }
  throw FieldError("expected an alignment such as \"MiddleCenter\"");
}
json Codec<TextAnchor>::Write(const TextAnchor& v, RefResolver&) {
  return kAnchorNames[static_cast<int>(v)];
}

// Each lead byte gives a length and the top bits, and each continuation byte adds six more: E2 82
// AC builds 0x2, 0x82, then 0x20AC. A bad sequence yields U+FFFD and skips one byte only, so a
// lone E2 82 at the end gives two of them.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xe0) == 0xc0) {
      cp = c & 0x1f;
      len = 2;
    } else if ((c & 0xf0) == 0xe0) {
      cp = c & 0x0f;
      len = 3;
    } else if ((c & 0xf8) == 0xf0) {
      cp = c & 0x07;
      len = 4;
    } else {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    bool ok = i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xc0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (cc & 0x3f);
    }
    static const char32_t minFor[] = {0, 0, 0x80, 0x800, 0x10000};
    // minFor is indexed by sequence length and rejects overlong forms: C0 80 decodes to 0, below
    // the 0x80 that two bytes must reach. Surrogates and values past 0x10ffff are refused too.
    if (ok && (cp < minFor[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))) ok = false;
    if (!ok) {
      out.push_back(0xfffd);
      ++i;  // resynchronise on the next byte
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

// ---- atlas ----

GlyphAtlas::GlyphAtlas() {
  Clear();
}

void GlyphAtlas::Clear() {
  pixels_.assign(static_cast<size_t>(width_) * height_, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) pixels_[static_cast<size_t>(y) * width_ + x] = 255;
  penX_ = 3;  // after the solid block, with a blank column
  penY_ = 0;
  shelfH_ = 3;
  ++changed_;
  ++generation_;
}

Vec2 GlyphAtlas::solidUV() const {
  return {1.f / width_, 1.f / height_};
}

// Packs left to right in shelves as tall as their tallest entry. With 1024 pixels of width and the
// pen at 1020, a request 10 wide opens a new shelf below.
bool GlyphAtlas::Allocate(int w, int h, int* x, int* y) {
  if (w > width_) return false;
  if (penX_ + w > width_) {  // next shelf
    penY_ += shelfH_;
    penX_ = 0;
    shelfH_ = 0;
  }
  while (penY_ + h > height_) {
    if (height_ >= kMaxHeight) return false;
    // Width stays fixed, so resizing only appends empty rows and old glyphs keep their pixel
    // positions. Their V coordinates are divided by the height, though, so the generation must
    // change.
    height_ *= 2;
    pixels_.resize(static_cast<size_t>(width_) * height_, 0);
    ++generation_;
  }
  *x = penX_;
  *y = penY_;
  penX_ += w;
  shelfH_ = std::max(shelfH_, h);
  ++changed_;
  return true;
}

// ---- font ----

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path) {
  std::shared_ptr<Font> f(new Font());
  f->path_ = path;
  std::string err;
  std::optional<std::string> bytes = ReadFile(path, kMaxFontBytes, &err);
  if (!bytes || bytes->empty()) {
    Log::Errorf("font: '{}': {}; text in it shows as magenta boxes", path,
                bytes ? "empty file" : err);
    return f;
  }
  // stb_truetype keeps a pointer into this buffer instead of copying it, so data_ must stay alive
  // and unmoved for as long as info_ is used.
  f->data_.assign(bytes->begin(), bytes->end());
  auto info = std::make_unique<stbtt_fontinfo>();
  int offset = stbtt_GetFontOffsetForIndex(f->data_.data(), 0);
  if (offset < 0 || !stbtt_InitFont(info.get(), f->data_.data(), offset)) {
    Log::Errorf("font: '{}' is not a TrueType font; text in it shows as magenta boxes", path);
    f->data_.clear();
    return f;
  }
  f->info_ = std::move(info);
  return f;
}

float Font::LineHeight(float pixelSize) const {
  if (!info_) return pixelSize * 1.2f;
  int asc, desc, gap;
  stbtt_GetFontVMetrics(info_.get(), &asc, &desc, &gap);
  // Descent is negative, so subtracting it adds: 800, -200 and a gap of 100 make 1100 units, or 22
  // pixels at size 20 with 1000 units per em.
  return (asc - desc + gap) * stbtt_ScaleForMappingEmToPixels(info_.get(), pixelSize);
}

float Font::Advance(char32_t cp, float pixelSize) {
  int px = std::clamp(static_cast<int>(std::lround(pixelSize)), 1, kMaxPixelSize);
  return GetGlyph(cp, px).advance;
}

// The returned reference lasts until the atlas is emptied, since that clears glyphs_; use it
// before asking for another glyph.
const Font::Glyph& Font::GetGlyph(char32_t cp, int px) {
  auto key = std::make_pair(cp, px);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  Glyph g;
  if (!info_) {
    // Placeholder boxes: sample the atlas's solid block.
    g.advance = std::round(px * 0.6f);
    g.w = cp == U' ' ? 0 : static_cast<int>(px * 0.5f);
    g.h = cp == U' ' ? 0 : static_cast<int>(px * 0.7f);
    g.yoff = -static_cast<float>(g.h);
    return glyphs_.emplace(key, g).first->second;
  }
  float scale = stbtt_ScaleForMappingEmToPixels(info_.get(), static_cast<float>(px));
  int index = stbtt_FindGlyphIndex(info_.get(), static_cast<int>(cp));
  int adv, lsb;
  stbtt_GetGlyphHMetrics(info_.get(), index, &adv, &lsb);
  g.advance = adv * scale;
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(info_.get(), index, scale, scale, &x0, &y0, &x1, &y1);
  int w = x1 - x0, h = y1 - y0;
  if (w > 0 && h > 0 && !stbtt_IsGlyphEmpty(info_.get(), index)) {
    int ax, ay;
    // The extra column and row stay blank, so sampling at a glyph's edge does not pick up its
    // neighbour.
    bool ok = atlas_.Allocate(w + 1, h + 1, &ax, &ay);
    if (!ok) {
      // Full at its largest: start over; the text asking sees the new generation and lays out
      // again, rasterising what it needs.
      glyphs_.clear();
      atlas_.height_ = 256;
      atlas_.Clear();
      ok = atlas_.Allocate(w + 1, h + 1, &ax, &ay);
    }
    if (ok) {
      stbtt_MakeGlyphBitmap(info_.get(),
                            &atlas_.pixels_[static_cast<size_t>(ay) * atlas_.width_ + ax], w, h,
                            atlas_.width_, scale, scale, index);
      g.x = ax;
      g.y = ay;
      g.w = w;
      g.h = h;
      g.xoff = static_cast<float>(x0);
      g.yoff = static_cast<float>(y0);
    }
  }
  return glyphs_.emplace(key, g).first->second;
}

TextLayout Font::Layout(std::string_view utf8, const Rect& rect, const TextSettings& s) {
  TextLayout out;
  std::u32string cps = DecodeUtf8(utf8);
  int px = std::clamp(static_cast<int>(std::lround(s.pixelSize)), 1, kMaxPixelSize);
  float scale = info_ ? stbtt_ScaleForMappingEmToPixels(info_.get(), static_cast<float>(px)) : 0;
  auto kern = [&](char32_t a, char32_t b) {
    return info_ ? stbtt_GetCodepointKernAdvance(info_.get(), static_cast<int>(a),
                                                 static_cast<int>(b)) *
                       scale
                 : 0.f;
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    uint64_t gen = atlas_.generation();
    // Break into lines: [begin, end) ranges of code points.
    std::vector<std::pair<size_t, size_t>> lines;
    bool wrap = s.wrap && rect.width > 0;
    size_t begin = 0;
    float x = 0;
    size_t lastSpace = std::u32string::npos;
    for (size_t i = 0; i < cps.size(); ++i) {
      char32_t c = cps[i];
      if (c == U'\n') {
        lines.emplace_back(begin, i);
        begin = i + 1;
        x = 0;
        lastSpace = std::u32string::npos;
        continue;
      }
      float adv = GetGlyph(c, px).advance + (i > begin ? kern(cps[i - 1], c) : 0.f);
      if (c == U' ') {
        lastSpace = i;
      } else if (wrap && i > begin && x + adv > rect.width + 0.01f) {
        // Break at the last space, which is dropped, or before this character when the word alone
        // is too wide. With 10-pixel glyphs and width 40, "ab cd" overflows at d, leaving "ab" and
        // restarting x at 10 for c.
        size_t cut = lastSpace != std::u32string::npos && lastSpace >= begin ? lastSpace : i;
        lines.emplace_back(begin, cut);
        begin = cut == i ? i : cut + 1;
        lastSpace = std::u32string::npos;
        x = 0;
        for (size_t k = begin; k < i; ++k)
          x += GetGlyph(cps[k], px).advance + (k > begin ? kern(cps[k - 1], cps[k]) : 0.f);
        adv = GetGlyph(c, px).advance + (i > begin ? kern(cps[i - 1], c) : 0.f);
      }
      x += adv;
    }
    // The last range is added even for empty text, so lines.size() - 1 below cannot wrap around.
    lines.emplace_back(begin, cps.size());

    float lineH = LineHeight(static_cast<float>(px)) * s.lineSpacing;
    float ascent = static_cast<float>(px) * 0.8f;
    if (info_) {
      int asc, desc, gap;
      stbtt_GetFontVMetrics(info_.get(), &asc, &desc, &gap);
      ascent = asc * scale;
    }
    // Spacing applies between lines only: three lines of height 20 at spacing 1.5 take 20 + 2 * 30
    // = 80.
    float total = LineHeight(static_cast<float>(px)) + lineH * (lines.size() - 1);
    int a = static_cast<int>(s.alignment);
    int row = a / 3, col = a % 3;
    float top = row == 0 ? rect.yMax() : row == 1 ? rect.center().y + total / 2 : rect.y + total;
    out.glyphs.clear();
    out.size = {0, total};
    out.lines = static_cast<int>(lines.size());
    Vec2 solid = atlas_.solidUV();
    for (size_t li = 0; li < lines.size(); ++li) {
      auto [b, e] = lines[li];
      // Trailing spaces are left out of the width, so they do not shift centred or right-aligned
      // lines.
      size_t visibleEnd = e;
      while (visibleEnd > b && cps[visibleEnd - 1] == U' ') --visibleEnd;
      float w = 0;
      for (size_t k = b; k < visibleEnd; ++k)
        w += GetGlyph(cps[k], px).advance + (k > b ? kern(cps[k - 1], cps[k]) : 0.f);
      out.size.x = std::max(out.size.x, w);
      float pen = col == 0 ? rect.x : col == 1 ? rect.center().x - w / 2 : rect.xMax() - w;
      pen = std::round(pen);
      float baseline = std::round(top - ascent - lineH * li);
      for (size_t k = b; k < visibleEnd; ++k) {
        if (k > b) pen += kern(cps[k - 1], cps[k]);
        const Glyph& g = GetGlyph(cps[k], px);
        if (g.w > 0 && g.h > 0) {
          GlyphQuad q;
          // Glyph offsets run downward while the screen runs upward: yoff -10 and height 12 put
          // the bottom 2 pixels below the baseline.
          q.rect = {pen + g.xoff, baseline - g.yoff - g.h, static_cast<float>(g.w),
                    static_cast<float>(g.h)};
          if (info_) {
            q.uv0 = {static_cast<float>(g.x) / atlas_.width(),
                     static_cast<float>(g.y) / atlas_.height()};
            q.uv1 = {static_cast<float>(g.x + g.w) / atlas_.width(),
                     static_cast<float>(g.y + g.h) / atlas_.height()};
          } else {
            q.uv0 = q.uv1 = solid;
          }
          out.glyphs.push_back(q);
        }
        pen += g.advance;
      }
    }
    out.atlasGeneration = atlas_.generation();
    // The atlas grew or started over while laying out: UVs taken earlier are stale.
    if (out.atlasGeneration == gen) break;
  }
  return out;
}

}  // namespace wh
