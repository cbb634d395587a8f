#pragma once
// TrueType fonts (stb_truetype), a glyph atlas the renderer uploads, and text layout into glyph
// quads in screen pixels (origin bottom left, y up).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/registry.h"

struct stbtt_fontinfo;

namespace wh {

// A rectangle in screen pixels or canvas units: x, y is the bottom left corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vec2 center() const { return {x + width / 2, y + height / 2}; }
  bool Contains(Vec2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
  bool operator==(const Rect&) const = default;
};

// Where text sits in its rectangle.
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
// Scene data names the anchor ("MiddleCenter") or gives its number 0..8.
template <>
struct Codec<TextAnchor> {
  static void Read(TextAnchor& v, const json& j, RefResolver&);
  static json Write(const TextAnchor& v, RefResolver&);
};

// Decodes UTF-8 into code points; a malformed sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view s);

// One bitmap of coverage (1 byte per pixel, rows from the top) holding rasterised glyphs.
// A renderer uploads pixels() when changed() differs from what it uploaded last.
class GlyphAtlas {
 public:
  GlyphAtlas();
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  uint64_t changed() const { return changed_; }
  // Bumped when the atlas grows or is cleared: UVs taken before are stale.
  uint64_t generation() const { return generation_; }
  // A 2x2 block of full coverage at the atlas's top left; placeholder boxes sample its centre.
  Vec2 solidUV() const;

 private:
  friend class Font;
  // Reserves w x h pixels; false when full even at the largest size.
  bool Allocate(int w, int h, int* x, int* y);
  void Clear();
  static constexpr int kMaxHeight = 2048;
  int width_ = 1024, height_ = 256;
  std::vector<uint8_t> pixels_;
  int penX_ = 0, penY_ = 0, shelfH_ = 0;
  uint64_t changed_ = 1, generation_ = 1;
};

// One glyph to draw: screen rectangle and atlas UVs. UVs are in image order: (0, 0) is the first
// pixel of the atlas (top left), so uv0 belongs to the quad's top-left corner and uv1 to its
// bottom-right corner.
struct GlyphQuad {
  Rect rect;
  Vec2 uv0, uv1;
};

struct TextSettings {
  float pixelSize = 14;  // font size in screen pixels
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;       // wrap at word boundaries to the rectangle's width
  float lineSpacing = 1;  // multiple of the font's line height
};

struct TextLayout {
  std::vector<GlyphQuad> glyphs;  // visible glyphs only (spaces and line breaks have none)
  int lines = 0;
  Vec2 size;                     // extent of the laid-out text in pixels
  uint64_t atlasGeneration = 0;  // the atlas's generation when these UVs were taken
};

class Font {
 public:
  // Reads a .ttf file. A missing or bad file logs one error line and gives a font whose glyphs
  // are solid boxes (placeholder() true), drawn in magenta by the text component.
  static std::shared_ptr<Font> Load(const std::string& path);
  ~Font();

  bool placeholder() const { return !info_; }
  const std::string& path() const { return path_; }
  const GlyphAtlas& atlas() const { return atlas_; }

  // Lays out UTF-8 text inside `rect` (screen pixels), rasterising missing glyphs into the atlas.
  TextLayout Layout(std::string_view utf8, const Rect& rect, const TextSettings& s);
  // Advance width of a code point at a pixel size.
  float Advance(char32_t cp, float pixelSize);
  float LineHeight(float pixelSize) const;

 private:
  Font() = default;
  struct Glyph {
    int x = 0, y = 0, w = 0, h = 0;  // in the atlas
    float xoff = 0, yoff = 0;        // from the pen position, y down from the baseline
    float advance = 0;
  };
  const Glyph& GetGlyph(char32_t cp, int pixelSize);

  std::string path_;
  std::vector<uint8_t> data_;
  std::unique_ptr<stbtt_fontinfo> info_;
  GlyphAtlas atlas_;
  std::map<std::pair<char32_t, int>, Glyph> glyphs_;
};

}  // namespace wh
