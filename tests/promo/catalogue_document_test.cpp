/*
 * Pins down how catalogue text becomes an ordered list of pairs, and which texts are refused. One
 * table sends each text through Read and checks either the error or the pairs together with
 * lookups by Find. Two further tests cover the size limit and the parsing of counts. The reader
 * these cases describe is no general XML parser: it takes keys and values as two sequences and
 * matches them by position, so markup elsewhere hardly matters.
 */
#include "promo/catalogue_document.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace wh {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";

struct Case {
  const char* name;
  std::string text;
  Pairs want;           // when the document reads
  const char* failure;  // else a part of the error
};

std::string Doc(const std::string& body) {
  return kHead + body + "</dict>\n</plist>\n";
}

TEST(CatalogueDocument, ReadsAsTheGameDoes) {
  // Matching by position explains the shifted cases. With keys A, B, C and values b, c, A gets b,
  // B gets c and C is the one reported, although A is the key written without a value. An element
  // of another type, such as true, counts as no value and shifts the rest in the same way. Surplus
  // values are harmless, but a surplus key is an error.
  const std::vector<Case> cases = {
      {"string and integer values",
       Doc("  <key>A</key>\n  <string>x</string>\n  <key>N</key>\n  <integer>3</integer>\n"),
       {{"A", "x"}, {"N", "3"}},
       nullptr},
      {"last value directly before the dictionary's end",
       kHead + std::string("<key>A</key><string>a</string><key>B</key><string>b</string></dict>"),
       {{"A", "a"}, {"B", "b"}},
       nullptr},
      {"last value with markup after it",
       Doc("<key>A</key><string>a</string>\n<key>B</key>\n"
           "<integer> 7 </integer>\n"),
       {{"A", "a"}, {"B", "7"}},
       nullptr},
      {"white space and line breaks around keys and values",
       Doc("<key>\n\t Game0 \r\n</key>\n<string>\t com.example.one \n</string>\n"
           "<key>x</key><string>y</string>"),
       {{"Game0", "com.example.one"}, {"x", "y"}},
       nullptr},
      {"white space inside a value stays",
       Doc("<key>T</key><string>two  words</string>"),
       {{"T", "two  words"}},
       nullptr},
      {"an empty value in the middle is a value",
       Doc("<key>A</key><string></string>\n<key>B</key><string>b</string>"),
       {{"A", ""}, {"B", "b"}},
       nullptr},
      {"an empty last value adds nothing",
       kHead + std::string("<key>A</key><string>a</string><key>B</key><string></string></dict>"),
       {},
       "key 'B' has no value"},
      {"a key without value shifts the pairing",
       Doc("<key>A</key>\n<key>B</key><string>b</string>\n<key>C</key><string>c</string>"),
       {},
       "key 'C' has no value"},
      {"another value type shifts the pairing",
       Doc("<key>A</key><true/>\n<key>B</key><string>b</string>"),
       {},
       "key 'B' has no value"},
      {"values beyond the keys are ignored",
       Doc("<key>A</key><string>a</string><string>extra</string>"),
       {{"A", "a"}},
       nullptr},
      {"a repeated key fails",
       Doc("<key>A</key><string>1</string>\n<key>A</key><string>2</string>"),
       {},
       ":5: key 'A' repeated (first at line 4)"},
      {"keys are case-sensitive",
       Doc("<key>a</key><string>1</string><key>A</key><string>2</string>"),
       {{"a", "1"}, {"A", "2"}},
       nullptr},
      {"markup outside keys and values is ignored",
       Doc("<!-- note --><array><dict/></array><key>A</key><string>a</string>"),
       {{"A", "a"}},
       nullptr},
      {"markup after a value stays in it (only its closing tag goes)",
       Doc("<key>A</key><string>a</string><b/><key>B</key><string>b</string>"),
       {{"A", "a<b/>"}, {"B", "b"}},
       nullptr},
      {"no keys at all", "", {}, nullptr},
      {"not a catalogue", "{\"json\": true}", {}, nullptr},
      {"bytes that are not UTF-8 are kept as they are",
       Doc("<key>A\xff</key><string>\xc3\x28</string>"),
       {{"A\xff", "\xc3\x28"}},
       nullptr},
      {"deep markup is not descended into",
       Doc(std::string(5000, '<') + "<key>A</key><string>a</string>" + std::string(5000, '>')),
       {{"A", "a"}},
       nullptr},
      {"an unclosed key is no key", Doc("<key>A<string>a</string>"), {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CatalogueDocument doc = CatalogueDocument::Read(c.text, "doc.plist");
    if (c.failure) {
      EXPECT_FALSE(doc.ok());
      EXPECT_NE(doc.error.find(c.failure), std::string::npos) << doc.error;
      // A search from the end limited to position 0 can match only a prefix, so the error has to
      // begin with the name given to Read.
      EXPECT_EQ(doc.error.rfind("doc.plist:", 0), 0u) << doc.error;
    } else {
      EXPECT_TRUE(doc.ok()) << doc.error;
      EXPECT_EQ(doc.pairs, c.want);
      for (const auto& [k, v] : c.want) {
        // Must be fatal, because the next line dereferences the result.
        ASSERT_TRUE(doc.Find(k)) << k;
        EXPECT_EQ(*doc.Find(k), v);
      }
      EXPECT_FALSE(doc.Find("NoSuchKey"));
    }
  }
}

TEST(CatalogueDocument, RefusesAnOversizedDocumentBeforeReading) {
  // One byte over the limit. A text without keys reads as an empty catalogue, so blanks alone can
  // fail only because of their number.
  std::string big(CatalogueDocument::kMaxBytes + 1, ' ');
  CatalogueDocument doc = CatalogueDocument::Read(big, "big.plist");
  EXPECT_FALSE(doc.ok());
  EXPECT_NE(doc.error.find("larger than"), std::string::npos);
}

TEST(CatalogueDocument, CountsAreDecimalIntegers) {
  const std::vector<std::pair<std::string, int>> good = {
      {"0", 0}, {"12", 12}, {"+3", 3}, {"-2", -2}, {"007", 7}};
  for (const auto& [text, want] : good) {
    // No case expects -99, so a parse that reports success without storing a number is noticed.
    int v = -99;
    EXPECT_TRUE(CatalogueDocument::ParseCount(text, &v)) << text;
    EXPECT_EQ(v, want) << text;
  }
  // The whole text has to be a number: 3x fails for what follows the digit, and 99999999999 does
  // not fit a 32-bit int. A leading blank fails too, so callers must pass trimmed text, as Read
  // delivers it.
  for (std::string text : {"", "x", "3x", "1.5", "0x10", "+-1", "99999999999", " 1", "+"}) {
    int v = 0;
    EXPECT_FALSE(CatalogueDocument::ParseCount(text, &v)) << text;
  }
}

}  // namespace
}  // namespace wh
