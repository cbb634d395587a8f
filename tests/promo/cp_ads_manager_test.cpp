#include "promo/cp_ads_manager.h"

#include <gtest/gtest.h>

namespace wh {
namespace {

TEST(CP_AdsManager, HexToColorReadsCatalogueColours) {
  struct Case {
    const char* text;
    int r, g, b, a;  // -1: no colour
  } cases[] = {
      {"#FF8800", 255, 136, 0, 255},
      {"FF8800", 255, 136, 0, 255},
      {"0xFF880080", 255, 136, 0, 128},
      {"#ff8800", 255, 136, 0, 255},
      {"  #0a0B0c \n", 10, 11, 12, 255},
      {"#102030ff", 16, 32, 48, 255},
      {"0x#00000000", 0, 0, 0, 0},
      {"#FFF", -1, 0, 0, 0},
      {"#GG0000", -1, 0, 0, 0},
      {"#FF88001", 255, 136, 0, 255},    // past the sixth digit only an eighth counts
      {"#FF8800zz", -1, 0, 0, 0},        // an alpha pair that is no hex
      {"#FF8800zzz", 255, 136, 0, 255},  // not eight: alpha is not read
      {"", -1, 0, 0, 0},
      {"FF 88 00", -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto col = CP_AdsManager::hexToColor(c.text);
    if (c.r < 0) {
      EXPECT_FALSE(col);
      continue;
    }
    ASSERT_TRUE(col);
    EXPECT_FLOAT_EQ(col->x, c.r / 255.f);
    EXPECT_FLOAT_EQ(col->y, c.g / 255.f);
    EXPECT_FLOAT_EQ(col->z, c.b / 255.f);
    EXPECT_FLOAT_EQ(col->w, c.a / 255.f);
  }
}

}  // namespace
}  // namespace wh
