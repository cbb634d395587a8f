/*
 * Measures generated textures for a seam and for contrast, then sends a placeholder through
 * WritePng, ReadFile and DecodeImage and compares the pixels. The bytes that decoded well are
 * reused under a tight side limit and cut short, so only the limit or the cut can cause those
 * refusals.
 */
#include "platform/render/bitmap.h"

#include <gtest/gtest.h>

#include "platform/core/paths.h"
#include "support/engine_fixture.h"

namespace wh {
namespace {

TEST(BitmapTest, ProceduralTexturesTileAndAreNotFlat) {
  for (const char* name : {"plaster", "wood", "tiles"}) {
    SCOPED_TRACE(name);
    auto b = MakeProceduralTexture(name);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->width, 256);
    // Wrapping from the last column to the first is no harsher an edge than any inside the
    // picture, so repeats show no seam.
    auto colDiff = [&](int a, int c) {
      // Sums the red channel's difference over the full height, so one noisy row cannot decide the
      // result.
      float d = 0;
      for (int y = 0; y < b->height; ++y) d += std::fabs(b->At(a, y).x - b->At(c, y).x);
      return d;
    };
    float worstInside = 0;
    for (int x = 0; x + 1 < b->width; ++x) worstInside = std::max(worstInside, colDiff(x, x + 1));
    EXPECT_LE(colDiff(b->width - 1, 0), worstInside * 1.01f);
    float lo = 1, hi = 0;
    for (int y = 0; y < b->height; ++y)
      for (int x = 0; x < b->width; ++x) {
        lo = std::min(lo, b->At(x, y).x);
        hi = std::max(hi, b->At(x, y).x);
      }
    EXPECT_GT(hi - lo, 0.05f);  // not flat
  }
  EXPECT_FALSE(MakeProceduralTexture("marble"));
}

TEST(BitmapTest, PngRoundTripAndDecoderLimits) {
  test::TempDir dir;
  Bitmap img = MakePlaceholder(64);
  std::string path = dir.path() + "/p.png";
  ASSERT_TRUE(WritePng(path, img));
  std::string bytes = ReadFile(path);
  std::string err;
  auto back = DecodeImage(bytes, &err);
  ASSERT_TRUE(back) << err;
  EXPECT_EQ(back->width, 64);
  EXPECT_EQ(back->rgba, img.rgba);
  EXPECT_TRUE(IsPlaceholderColor(back->rgba[0], back->rgba[1], back->rgba[2]));

  ImageLimits small;
  // The picture is 64 on a side, so 32 must refuse bytes that decoded a moment ago.
  small.maxSide = 32;
  EXPECT_FALSE(DecodeImage(bytes, &err, small));
  EXPECT_NE(err.find("over the limit"), std::string::npos);
  // A PNG's signature and IHDR chunk fill 33 bytes, so 40 bytes end inside the next chunk's
  // header.
  EXPECT_FALSE(DecodeImage(bytes.substr(0, 40), &err));    // cut short
  EXPECT_FALSE(DecodeImage("GIF89a.............", &err));  // not PNG or JPEG
  EXPECT_NE(err.find("not a PNG or JPEG"), std::string::npos);
  EXPECT_FALSE(DecodeImage("", &err));
}

}  // namespace
}  // namespace wh
