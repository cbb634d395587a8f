/*
 * Runs pictures, generated shapes, text and fonts through the UI's asset code and checks both the
 * result and what is logged. Pictures start as bytes in memory: decoding them directly reports
 * failure as a null sprite plus a message, while loading them by path gives a placeholder plus one
 * log line. Text is checked first through its layout, then through the draw list built from the
 * scene. The fixture's error count keeps growing within a test, so the loops compare it with its
 * value just before each load.
 */
#include <stb_image_write.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "ui_fixture.h"

#include "support/hostile_json.h"

namespace wh::test {
namespace {

// Every byte is 200, alpha included, so the content is uniform and the tests built on it look at
// size and refusal, not at colours.
std::vector<uint8_t> EncodePng(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 200);
  std::vector<uint8_t> out;
  // stb takes a plain function pointer, so the lambda captures nothing and the output vector
  // travels through the context argument. Appending keeps the result right however many pieces the
  // encoder delivers. The last argument is the row stride: 4 bytes per pixel with no padding.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<std::vector<uint8_t>*>(ctx);
        o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &out, w, h, 4, px.data(), w * 4);
  return out;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete before anyone loads it.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST_F(UITest, PngDecodesAndHostilePicturesAreRefused) {
  std::vector<uint8_t> good = EncodePng(16, 8);
  std::string err;
  SpritePtr s = Sprite::Decode(good.data(), good.size(), "good", &err);
  ASSERT_TRUE(s) << err;
  EXPECT_EQ(s->width(), 16);
  EXPECT_EQ(s->height(), 8);
  EXPECT_EQ(s->pixels().size(), 16u * 8 * 4);

  // The header claims 100000 x 8 pixels (stb does not check the chunk's checksum).
  std::vector<uint8_t> huge = good;
  // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte chunk type,
  // hence offset 16. It is big-endian: 0x000186a0 is 100000.
  huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x86, huge[19] = 0xa0;
  std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  // The picture data claims 2 GB in a file of a few hundred bytes: refused before any is reserved.
  std::vector<uint8_t> claims = good;
  auto idat = std::search(claims.begin(), claims.end(), std::begin("IDAT"), std::end("IDAT") - 1);
  ASSERT_NE(idat, claims.end());
  // A PNG chunk stores its length in the four bytes before its type. Big-endian 0x7ffffff0 is
  // 2147483632, which still fits a signed 32-bit integer, so the claim can't be caught just by
  // looking for a negative number.
  idat[-4] = 0x7f, idat[-3] = 0xff, idat[-2] = 0xff, idat[-1] = 0xf0;
  // `why` is a fragment that must appear in the logged line, which ties each picture to its own
  // reason for refusal and not merely to some failure.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {{"huge", huge, "over the limit"},
               {"truncated", truncated, "damaged"},
               {"gif", gif, "not a PNG or JPEG"},
               {"claims", claims, "runs past the end"},
               {"empty", {}, "no picture data"}};
  for (const Case& c : cases) {
    std::string path = data.path() + "/" + c.name + ".png";
    WriteFile(path, c.bytes);
    int before = Errors();
    SpritePtr loaded = Sprite::Load(path);
    // A failed load still yields a sprite, so callers can draw it without a null check; the
    // assertion guards the dereference below.
    ASSERT_TRUE(loaded) << c.name;
    EXPECT_TRUE(loaded->placeholder()) << c.name;
    EXPECT_EQ(Errors(), before + 1) << c.name;
    EXPECT_NE(log->lines.back().text.find(c.why), std::string::npos) << log->lines.back().text;
    EXPECT_NE(log->lines.back().text.find(path), std::string::npos);
  }
}

// Found by the picture fuzzer: JPEG files on which Debian's stb decoder read memory it never
// wrote and wrote out of bounds (a scan using an AC Huffman table the file never defines; a table
// of more than 256 codes). Each is now refused, the same way every time.
TEST_F(UITest, HostileJpegsAreRefusedTheSameWayEveryTime) {
  const std::vector<uint8_t> undefinedTable = {
      0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x10, 0x10, 0x11, 0x10, 0x0a,
      0x0c, 0x12, 0x13, 0x12, 0x10, 0x13, 0x10, 0x10, 0x10, 0xff, 0xc0, 0x00, 0x0b,
      0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00, 0xff, 0xc4, 0x00, 0x14,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x01, 0xff, 0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00,
      0x00, 0x3f, 0x00, 0x1a, 0x1a, 0xcc, 0x65, 0x1e, 0xa7, 0xff, 0xd9,
  };
  const std::vector<uint8_t> oversizedTable = {
      0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00,
      0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x02, 0x02,
      0x02, 0x03, 0x02, 0x02, 0x02, 0x03, 0x03, 0x03, 0x03, 0x04, 0x06, 0x04, 0x04, 0x04, 0x04,
      0x04, 0x08, 0x06, 0x06, 0x05, 0x06, 0x09, 0x08, 0x0a, 0x0a, 0x09, 0x08, 0x09, 0x09, 0x0a,
      0x0c, 0x0f, 0x0c, 0x0a, 0x0b, 0x0e, 0x0b, 0x09, 0x09, 0x0d, 0x11, 0x0d, 0x0e, 0x0f, 0x10,
      0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x01, 0xff, 0xc4, 0x00, 0x17, 0x10, 0x01, 0x01, 0x11, 0x00, 0xff, 0xc4, 0x00,
      0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x01, 0xff, 0xc4, 0x00, 0x17, 0x10, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19, 0x66, 0xa3, 0xff,
      0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3f, 0x00, 0x1a, 0x65, 0x1e, 0xa7, 0xff, 0xd9,
  };
  // The outcome must not depend on what happens to be in memory, so each picture is decoded three
  // times and the first message becomes the reference for the later ones.
  for (const auto* jpeg : {&undefinedTable, &oversizedTable}) {
    std::string first;
    for (int i = 0; i < 3; ++i) {
      std::string err;
      EXPECT_FALSE(Sprite::Decode(jpeg->data(), jpeg->size(), "scan", &err));
      EXPECT_NE(err.find("picture"), std::string::npos) << err;
      if (i == 0) first = err;
      EXPECT_EQ(err, first);
    }
  }
}

// None of these can be read like a picture: opening a FIFO for reading normally waits for a
// writer, /dev/zero never ends, and the last path is a directory. The file type therefore has to
// be checked first, or the test would hang instead of failing.
TEST_F(UITest, SpecialFilesAreRefusedBeforeReading) {
  for (const std::string& path :
       {MakeFifo(data.path(), "picture.png"), std::string("/dev/zero"), data.path()}) {
    int before = Errors();
    SpritePtr loaded = Sprite::Load(path);
    ASSERT_TRUE(loaded) << path;
    EXPECT_TRUE(loaded->placeholder()) << path;
    EXPECT_EQ(Errors(), before + 1) << path;
    EXPECT_NE(log->lines.back().text.find("not a regular file"), std::string::npos)
        << log->lines.back().text;
  }
}

TEST_F(UITest, MissingSpriteIsOneErrorAndAMagentaPlaceholder) {
  GameObject* canvas = MakeCanvas("Canvas");
  Image* img = MakeImage("Pic", canvas, {10, 10});
  img->sprite = UISystem::Get().sprite("no-such-picture");
  img->sprite = UISystem::Get().sprite("no-such-picture");  // cached: no second line
  EXPECT_EQ(Errors(), 1);
  EXPECT_TRUE(log->Contains("no-such-picture"));
  UIDrawList list = UISystem::Get().BuildDrawList();
  // The placeholder is drawn like any other sprite, so a missing picture shows up on screen
  // instead of leaving a gap.
  ASSERT_EQ(list.cmds.size(), 1u);
  ASSERT_TRUE(list.cmds[0].sprite);
  const auto& px = list.cmds[0].sprite->pixels();
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(px[2], 255);
  EXPECT_EQ(px[3], 255);
  // Names that try to leave the sprite folder are refused the same way.
  EXPECT_TRUE(UISystem::Get().sprite("../../etc/passwd")->placeholder());
  // One more than before: the refused name adds a single error of its own.
  EXPECT_EQ(Errors(), 2);
}

TEST_F(UITest, GeneratedSpritesHaveShapes) {
  SpritePtr circle = Sprite::Circle(32);
  auto alphaAt = [](const SpritePtr& s, int x, int y) {
    // Pixels are stored row by row, four bytes each with alpha last. For x = 20, y = 0 in the
    // 40-wide panel the index is 20 * 4 + 3 = 83.
    return s->pixels()[(y * s->width() + x) * 4 + 3];
  };
  EXPECT_EQ(alphaAt(circle, 16, 16), 255);
  EXPECT_EQ(alphaAt(circle, 0, 0), 0);
  SpritePtr panel = Sprite::RoundedPanel(40, 20, 8);
  EXPECT_EQ(alphaAt(panel, 0, 0), 0);     // rounded corner
  EXPECT_EQ(alphaAt(panel, 20, 0), 255);  // straight edge
  EXPECT_EQ(alphaAt(panel, 20, 10), 255);
  // Sprites generated one after the other must still be told apart by id.
  EXPECT_NE(circle->id(), panel->id());
}

TEST_F(UITest, TextWrapsInsideItsRectangle) {
  GameObject* canvas = MakeCanvas("Canvas");
  RectTransform* rt =
      MakeRect("Label", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {120, 200});
  Text* t = rt->gameObject()->AddComponent<Text>();
  t->fontSize = 20;
  t->text = "the quick brown fox jumps over the lazy dog";
  // The checks below need real glyph shapes, so a missing font stops the test here with a hint on
  // what to install.
  ASSERT_FALSE(t->fontAsset()->placeholder()) << "DejaVu fonts missing (fonts-dejavu-core)";
  // This is a reference, so it is read only before `wrap` changes and the layout is asked for
  // again.
  const TextLayout& l = t->layout();
  EXPECT_GT(l.lines, 2);
  Rect r = rt->screenRect();
  // By word: 3 + 5 + 5 + 3 + 5 + 4 + 3 + 4 + 3 = 35.
  EXPECT_EQ(l.glyphs.size(), 35u);  // letters only: spaces have no quad
  for (const GlyphQuad& g : l.glyphs) {
    // A glyph's quad may stick out slightly from its pen position, so a pixel or two of overhang
    // is allowed at the sides.
    EXPECT_GE(g.rect.x, r.x - 2);
    EXPECT_LE(g.rect.xMax(), r.xMax() + 1);
    EXPECT_GE(g.uv0.x, 0);
    EXPECT_LE(g.uv1.y, 1);
  }
  // Unwrapped, it runs on one line past the rectangle.
  t->wrap = false;
  // Setting the field is enough: the next call to layout() reflects it without an explicit
  // rebuild.
  EXPECT_EQ(t->layout().lines, 1);
  EXPECT_GT(t->layout().size.x, 120);
  // Line breaks count, and centring puts the middle of a line on the rectangle's middle.
  t->text = "A\nB";
  t->alignment = TextAnchor::MiddleCenter;
  const TextLayout& c = t->layout();
  EXPECT_EQ(c.lines, 2);
  ASSERT_EQ(c.glyphs.size(), 2u);
  // The tolerance covers a glyph whose visible box is not exactly centred in its advance width.
  EXPECT_NEAR(c.glyphs[0].rect.center().x, r.center().x, 2);
  // The UI's y axis points up, so the upper line has the larger y.
  EXPECT_GT(c.glyphs[0].rect.y, c.glyphs[1].rect.y);  // first line on top
  // The atlas counted the rasterised glyphs.
  EXPECT_GT(t->fontAsset()->atlas().changed(), 1u);
}

TEST_F(UITest, Utf8LaysOutOneGlyphPerCharacter) {
  EXPECT_EQ(DecodeUtf8("Día"), std::u32string(U"Día"));
  // The literal is split because a hex escape takes as many hex digits as follow it, and "b" is
  // one. The invalid byte becomes one replacement character and decoding resumes at the next byte.
  EXPECT_EQ(DecodeUtf8("a\xff"
                       "b"),
            std::u32string(U"a\uFFFDb"));
  EXPECT_EQ(DecodeUtf8("\xc3"), std::u32string(U"\uFFFD"));            // cut short
  // The two bytes would spell "/" in a form longer than needed, which UTF-8 forbids. Each is
  // replaced separately, so no slash comes out.
  EXPECT_EQ(DecodeUtf8("\xc0\xaf"), std::u32string(U"\uFFFD\uFFFD"));  // overlong
  GameObject* canvas = MakeCanvas("Canvas");
  RectTransform* rt =
      MakeRect("Label", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 50});
  Text* t = rt->gameObject()->AddComponent<Text>();
  t->text = "Día";
  // The accented letter takes two bytes in UTF-8, so four bytes of text must give three glyphs.
  EXPECT_EQ(t->layout().glyphs.size(), 3u);
  t->text = "Días left: 3";
  // 4 letters, then 5 for "left:" and 1 digit; the two spaces add nothing.
  EXPECT_EQ(t->layout().glyphs.size(), 10u);
  UIDrawList list = UISystem::Get().BuildDrawList();
  ASSERT_EQ(list.cmds.size(), 1u);
  EXPECT_EQ(list.cmds[0].kind, UIDrawCmd::Kind::Text);
  // One command covers the whole label, and its glyph count matches the list's shared glyph array
  // because nothing else is drawn.
  EXPECT_EQ(list.cmds[0].glyphCount, 10u);
  EXPECT_EQ(list.glyphs.size(), 10u);
  EXPECT_EQ(Errors(), 0);
}

TEST_F(UITest, MissingFontIsOneErrorAndMagentaBoxes) {
  GameObject* canvas = MakeCanvas("Canvas");
  RectTransform* rt =
      MakeRect("Label", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 50});
  Text* t = rt->gameObject()->AddComponent<Text>();
  t->font = "NoSuchFont";
  t->text = "Día";
  // A second label with the same missing font shows that the error is reported once per font name,
  // not once per label.
  auto* other = MakeRect("Other", canvas, {0, 0}, {0, 0}, {0, 0}, {100, 50})
                    ->gameObject()
                    ->AddComponent<Text>();
  other->font = "NoSuchFont";
  other->text = "x";
  UIDrawList list = UISystem::Get().BuildDrawList();
  EXPECT_EQ(Errors(), 1);
  EXPECT_TRUE(log->Contains("NoSuchFont"));
  ASSERT_EQ(list.cmds.size(), 2u);
  // The parentheses keep the macro from splitting the braced colour at its commas. The magenta
  // comes from the command's colour, while the atlas supplies only coverage.
  EXPECT_EQ(list.cmds[0].color, (Color{1, 0, 1, 1}));
  EXPECT_EQ(list.cmds[0].glyphCount, 3u);
  const GlyphQuad& g = list.glyphs[0];
  EXPECT_GT(g.rect.width, 0);
  const GlyphAtlas& atlas = list.cmds[0].font->atlas();
  // Texture coordinates are fractions of the atlas, so multiplying by its size gives the texel at
  // the box's first corner. The atlas holds one byte per pixel, hence the index without a factor
  // of four.
  int x = static_cast<int>(g.uv0.x * atlas.width()), y = static_cast<int>(g.uv0.y * atlas.height());
  EXPECT_EQ(atlas.pixels()[y * atlas.width() + x], 255);  // a solid box
}

}  // namespace
}  // namespace wh::test
