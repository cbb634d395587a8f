/*
 * Pins how save values become text and how text becomes values again. Floats must come out in an
 * exact spelling and return to the same bits, while the parsers must refuse text that is not
 * entirely a value. The kFloats table serves both the plain test and the locale test, so a row
 * added there is checked under both. The locale test changes process-wide settings and puts them
 * back in its last lines.
 */
#include "save/save_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>

namespace wh {
namespace {

// Comparing bits tells -0 from 0, which == treats as equal. The copy through memcpy avoids reading
// a float through a pointer of another type.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

struct FloatCase {
  float value;
  const char* text;
};

const FloatCase kFloats[] = {
    {0.1f, "0.1"},
    {1.0f / 3.0f, "0.333333343"},
    {-0.0f, "-0"},
    {0.0f, "0"},
    {1e-05f, "1E-05"},
    {0.0001f, "0.0001"},
    {1.234568e+07f, "1.234568E+07"},
    {123456.7f, "123456.7"},
    {16777216.0f, "16777216"},
    {std::numeric_limits<float>::max(), "3.40282347E+38"},
    {std::numeric_limits<float>::min(), "1.17549435E-38"},
    {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
    {359.99997f, "359.999969"},
    {359.9f, "359.9"},
    {-1.5f, "-1.5"},
    {100.0f, "100"},
    {1e7f, "1E+07"},
    {2.5e-5f, "2.5E-05"},
    {0.3f, "0.3"},
};

TEST(SaveText, FloatsAreWrittenInTheirShortestFormAndReadBackToTheSameBits) {
  for (const FloatCase& c : kFloats) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(save_text::Float(c.value), c.text);
    std::optional<float> back = save_text::ParseFloat(save_text::Float(c.value));
    ASSERT_TRUE(back);
    EXPECT_EQ(Bits(*back), Bits(c.value));
  }
}

TEST(SaveText, EveryFloatOfAWideSweepRoundTrips) {
  // Steps through the bit patterns of every exponent, both signs.
  for (uint32_t b = 0; b < 0x7f800000u; b += 0x000f4243u) {
    // The step is 1000003, which gives 2140 patterns per sign, about eight for each exponent. The
    // bound is the pattern of infinity, so infinity and NaN are left out.
    for (uint32_t sign : {0u, 0x80000000u}) {
      float f;
      uint32_t bits = b | sign;
      std::memcpy(&f, &bits, sizeof f);
      std::string text = save_text::Float(f);
      std::optional<float> back = save_text::ParseFloat(text);
      ASSERT_TRUE(back) << text;
      ASSERT_EQ(Bits(*back), bits) << text;
      ASSERT_EQ(text.find(','), std::string::npos);
    }
  }
}

// The two parsers differ on range: 99999999999 fits a float but not a 32-bit integer, and 1e400
// fits neither.
TEST(SaveText, ReadersTakeOnlyTheWholeValue) {
  struct Case {
    const char* text;
    bool isFloat, isInt;
  } cases[] = {
      {"1", true, true},       {"-12", true, true},          {"+3", true, true},
      {"1.5", true, false},    {"1E-05", true, false},       {"2e3", true, false},
      {"", false, false},      {"1,5", false, false},        {"abc", false, false},
      {"1 ", false, false},    {"nan", false, false},        {"inf", false, false},
      {"1e400", false, false}, {"99999999999", true, false}, {"0x10", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(save_text::ParseFloat(c.text).has_value(), c.isFloat);
    EXPECT_EQ(save_text::ParseInt(c.text).has_value(), c.isInt);
  }
}

TEST(SaveText, BoolsAreReadInAnyCase) {
  for (const char* t : {"true", "True", "TRUE", "tRuE"}) EXPECT_EQ(save_text::ParseBool(t), true);
  for (const char* f : {"false", "False", "FALSE"}) EXPECT_EQ(save_text::ParseBool(f), false);
  // These must give no value at all, which is different from a parsed false.
  for (const char* bad : {"", "1", "yes", "truee", "fals"})
    EXPECT_FALSE(save_text::ParseBool(bad)) << bad;
}

// A decimal comma and digit grouping, as some players' language settings give.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // Groups of three digits: a stream using this locale would write 1234567 as 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

TEST(SaveText, TheProcessLocaleChangesNothing) {
  // The locale owns the facet and deletes it. Having no name, this locale leaves the C library's
  // setting alone, which is why setlocale is called separately.
  std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  // The C library's too, where such a locale is installed.
  std::string cBefore = std::setlocale(LC_ALL, nullptr);
  // Stops at the first name the system has; with none installed, the C++ locale alone is tested.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
    if (std::setlocale(LC_ALL, name)) break;
  for (const FloatCase& c : kFloats) {
    EXPECT_EQ(save_text::Float(c.value), c.text);
    std::optional<float> back = save_text::ParseFloat(c.text);
    ASSERT_TRUE(back) << c.text;
    EXPECT_EQ(Bits(*back), Bits(c.value)) << c.text;
  }
  EXPECT_EQ(save_text::Int(-1234567), "-1234567");
  EXPECT_EQ(save_text::ParseInt("1234567"), 1234567);
  pugi::xml_document doc;
  doc.append_child("gen").append_child("lifes").text().set(save_text::Int(12345).c_str());
  EXPECT_EQ(save_text::Document(doc), "<gen>\n  <lifes>12345</lifes>\n</gen>");
  std::setlocale(LC_ALL, cBefore.c_str());
  std::locale::global(before);
}

}  // namespace
}  // namespace wh
