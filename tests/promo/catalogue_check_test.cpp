/*
 * Builds small catalogue documents from key and value pairs, reads each with
 * CatalogueDocument::Read, hands the result to CatalogueCheck::Run and compares the kind, the
 * entries kept, those left out and the error. Banner and interstitial documents follow different
 * rules for gaps and counts, and one table holds both. A case passes only if its document reads
 * without error first.
 */
#include "promo/catalogue_check.h"

#include "promo/promo_fixture.h"

namespace wh::test {
namespace {

struct Case {
  const char* name;
  Pairs doc;
  CatalogueCheck::Kind kind;
  std::string kept;     // indices of the kept entries
  std::string leftOut;  // indices left out
  const char* error;    // part of the error, or null
};

TEST(CatalogueCheck, SaysWhatTheLoaderWouldKeepAndWhy) {
  using K = CatalogueCheck::Kind;
  auto banner = [](int i, const std::string& cat) {
    std::string n = std::to_string(i);
    return Pairs{{"Game" + n, "a.b" + n},
                 {"Category" + n, cat},
                 {"PortBannerImage" + n, "p"},
                 {"landBannerImage" + n, "l"}};
  };
  // Parts are appended without looking for equal keys, and Read refuses a document in which a key
  // is repeated.
  auto join = [](std::initializer_list<Pairs> parts) {
    Pairs all;
    for (const Pairs& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // A gap is where the two kinds differ. The banner document lacks entry 2, which is listed as
  // left out, and entry 3 is still kept. The interstitial that lacks Game0 stops there, so its
  // entry 1 appears in neither list.
  const std::vector<Case> cases = {
      {"root", {{"BannerLinks", "b"}}, K::Root, "", "", nullptr},
      {"banner: category, installed app and a gap",
       join({{{"NumberOfGames", "4"}},
             banner(0, "puzzle"),
             banner(1, "racing"),
             banner(3, "puzzle")}),
       K::Banner, "03", "12", nullptr},
      {"banner: installed", join({{{"NumberOfGames", "1"}}, banner(0, "puzzle")}), K::Banner, "",
       "0", nullptr},
      {"banner without count", banner(0, "puzzle"), K::Banner, "", "", "earlier run"},
      {"count not a number", join({{{"NumberOfGames", "x"}}, banner(0, "puzzle")}), K::Banner, "",
       "", "not a whole number"},
      {"kept entry without landscape picture",
       {{"NumberOfGames", "1"},
        {"Game0", "c.d"},
        {"Category0", "puzzle"},
        {"PortBannerImage0", "p"}},
       K::Banner,
       "",
       "0",
       "no landBannerImage0"},
      {"interstitial: entry 0 with a count of 0",
       {{"NumberOfGames", "0"},
        {"Game0", "c.d"},
        {"Category0", "puzzle"},
        {"BgColor0", "#fff"},
        {"PortIntImage0", "p"},
        {"landIntImage0", "l"}},
       K::Interstitial,
       "0",
       "",
       nullptr},
      {"interstitial: a gap ends the examination",
       {{"IntCrossPromoFirst", "true"},
        {"NumberOfGames", "2"},
        {"Category0", "puzzle"},
        {"Category1", "puzzle"},
        {"Game1", "c.d"}},
       K::Interstitial,
       "",
       "0",
       nullptr},
      {"interstitial: a missing category below the count",
       {{"IntCrossPromoFirst", "true"}, {"NumberOfGames", "2"}, {"Category0", "puzzle"}},
       K::Interstitial,
       "",
       "",
       "no Category1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CatalogueDocument doc = CatalogueDocument::Read(Plist(c.doc));
    ASSERT_TRUE(doc.ok()) << doc.error;
    // Ids must match as a whole: a.b0x counts as installed here, yet entry 0 with the id a.b0 is
    // kept.
    CatalogueCheck check = CatalogueCheck::Run(
        doc, "puzzle", [](const std::string& id) { return id == "a.b2" || id == "a.b0x"; });
    // This case is picked by its name. Renamed in the table alone, it would run with a.b0 not
    // installed and entry 0 would be kept.
    if (std::string(c.name) == "banner: installed")
      check = CatalogueCheck::Run(doc, "puzzle", [](const std::string&) { return true; });
    EXPECT_EQ(check.kind, c.kind);
    std::string kept, left;
    // Indices are joined without a separator, 0 and 3 giving 03, so a case with an index of 10 or
    // more would be ambiguous.
    for (const auto& e : check.entries) (e.kept ? kept : left) += std::to_string(e.index);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(left, c.leftOut);
    if (c.error)
      EXPECT_NE(check.error.find(c.error), std::string::npos) << check.error;
    else
      EXPECT_TRUE(check.ok()) << check.error;
  }
}

}  // namespace
}  // namespace wh::test
