/*
 * Runs the loader from a root address to its end, against a local server or the shipped files, and
 * then checks what it left behind: the static lists of the banner, splash and interstitial ads,
 * the stored preferences, the log and the paths the server was asked for. Those paths show both
 * the order of the chain and the point where a failure stopped it. Served documents, installed
 * apps, screen size and earlier preferences have to be set before Run, since the checks look at
 * the finished result. The last two tests call static helpers without running a chain.
 */
#include "promo/fetch_ads_data.h"

#include "platform/core/paths.h"
#include "promo/promo_fixture.h"

namespace wh::test {
namespace {

using Strings = std::vector<std::string>;

// The documents come one after another, and only interstitial pictures are fetched within the
// chain; for banner and splash the resolved picture addresses are kept instead. The totals are 2,
// the entries kept, while the stored number of games stays at the document's 4.
TEST_F(PromoTest, ServedCatalogueFillsTheListsInOrderOneRequestAtATime) {
  ServeShipped();
  Install("com.nightjarlodge.brambleward");
  Run(server->url("/promo/root.plist"));
  // Landscape screen: landscape pictures; the installed app and the racing game are left out.
  EXPECT_EQ(server->paths(),
            (Strings{"/promo/root.plist", "/promo/banner.plist", "/promo/splash.plist",
                     "/promo/interstitial.plist", "/promo/quillmoor_int_land.png",
                     "/promo/oakhush_int_land.png"}));
  EXPECT_EQ(CP_AdsManager::bannerPackages,
            (Strings{"com.nightjarlodge.quillmoor", "com.nightjarlodge.oakhush"}));
  EXPECT_EQ(CP_AdsManager::bannerLinks, (Strings{server->url("/promo/quillmoor_banner_land.png"),
                                                 server->url("/promo/oakhush_banner_land.png")}));
  EXPECT_EQ(CP_AdsManager::totalBannerLinks, 2);
  EXPECT_EQ(SplashAdsManager::splashLinks,
            (Strings{server->url("/promo/quillmoor_splash_land.png"),
                     server->url("/promo/oakhush_splash_land.png")}));
  EXPECT_EQ(SplashAdsManager::totalSplashLinks, 2);
  EXPECT_EQ(CP_AdsManager::interstitialPackages,
            (Strings{"com.nightjarlodge.quillmoor", "com.nightjarlodge.oakhush"}));
  EXPECT_EQ(CP_AdsManager::bgColorsList, (Strings{"#283E60", "5C3C2C"}));
  // Fatal, since the next lines index the list.
  ASSERT_EQ(CP_AdsManager::interstitalLinks.size(), 2u);
  EXPECT_EQ(CP_AdsManager::interstitalLinks[0]->width(), 640);
  EXPECT_EQ(CP_AdsManager::interstitalLinks[0]->pivot.x, 0.5f);
  EXPECT_EQ(CP_AdsManager::totalInterstitialLinks, 2);
  EXPECT_EQ(manager->bannerRequests, 1);
  EXPECT_EQ(manager->interstitialRequests, 1);
  // The address is stored as the root document writes it, not resolved against the root's own
  // address.
  EXPECT_EQ(prefs().GetString("BannerLink"), "banner.plist");
  EXPECT_EQ(prefs().GetString("NumberOfBannerGamesVar"), "4");
  EXPECT_EQ(prefs().GetString("NumberOfInterstitialGamesVar"), "4");
  EXPECT_EQ(prefs().GetString("BannerRefreshTime"), "8");
  EXPECT_EQ(prefs().GetString("SplashRefreshTime"), "3");
  EXPECT_EQ(prefs().GetString("CPF"), "true");
  EXPECT_EQ(prefs().GetString("Repeat"), "true");
  EXPECT_TRUE(log->Contains("2Assigning Count check "));
  EXPECT_TRUE(log->Contains("App Is Installed"));
  EXPECT_EQ(Errors(), 0);
}

TEST_F(PromoTest, UprightScreenTakesThePortraitPictures) {
  ServeShipped();
  // The size has to be set before Run, because the picture addresses are chosen while the
  // documents are being read.
  Screen::SetSize(720, 1280);
  Run(server->url("/promo/root.plist"));
  EXPECT_EQ(CP_AdsManager::bannerLinks[0], server->url("/promo/quillmoor_banner_port.png"));
  EXPECT_EQ(SplashAdsManager::splashLinks[0], server->url("/promo/quillmoor_splash_port.png"));
  EXPECT_EQ(CP_AdsManager::interstitalLinks[0]->width(), 360);
}

TEST_F(PromoTest, ShippedCatalogueLoadsFromItsFilesByDefault) {
  // An empty address selects the shipped files. No app is installed here, so three entries remain
  // where the served run above, with one installed, keeps two.
  Run("");
  EXPECT_EQ(CP_AdsManager::interstitialPackages.size(), 3u);
  EXPECT_EQ(CP_AdsManager::interstitalLinks.size(), 3u);
  EXPECT_EQ(CP_AdsManager::bannerLinks.size(), 3u);
  EXPECT_EQ(CP_AdsManager::bannerLinks[0].rfind("file:///", 0), 0u);
  EXPECT_EQ(Errors(), 0);
}

// A windowed run reads documents and decodes pictures beside the frames, taking each when it is
// ready: the chain comes out as a headless one does, and a broken document still stops it.
TEST_F(PromoTest, AWindowedRunReadsBesideTheFramesToTheSameEnd) {
  // The old engine is destroyed before the new one is built. Assigning straight to the pointer
  // would construct the second while the first still exists.
  engine.reset();
  EngineOptions o;
  o.headless = false;
  engine = std::make_unique<Engine>(o);
  Run("");
  EXPECT_EQ(CP_AdsManager::interstitialPackages.size(), 3u);
  EXPECT_EQ(CP_AdsManager::interstitalLinks.size(), 3u);
  EXPECT_EQ(CP_AdsManager::bannerLinks.size(), 3u);
  EXPECT_EQ(SplashAdsManager::splashLinks.size(), 3u);
  EXPECT_EQ(Errors(), 0);

  ResetState();
  // The repeated key makes the root unreadable as a whole, so neither of the two addresses is
  // requested. The run before this one read from files and left no paths on the server.
  server->Serve("/broken.plist", Plist({{"BannerLinks", "/b.plist"}, {"BannerLinks", "/c.plist"}}));
  Run(server->url("/broken.plist"));
  EXPECT_EQ(log->Count("root document not read, stopping"), 1);
  EXPECT_EQ(server->paths(), std::vector<std::string>{"/broken.plist"});
}

TEST_F(PromoTest, SettingsFileNamesTheCatalogue) {
  Restart(true);  // a data folder
  ServeShipped();
  // The stream is a temporary that is closed at the end of this statement, so the settings are on
  // disk before Run starts.
  std::ofstream(data.path() + "/promo.json")
      << "{\"mainPlistUrl\": \"" << server->url("/promo/root.plist") << "\"}";
  // This address leads nowhere, so a loaded catalogue can come only from the one in the settings
  // file, which takes precedence.
  Run("file:///nowhere/root.plist");
  ASSERT_FALSE(server->paths().empty());
  EXPECT_EQ(server->paths().front(), "/promo/root.plist");
  EXPECT_EQ(CP_AdsManager::interstitalLinks.size(), 3u);
}

TEST_F(PromoTest, ANetworkCatalogueCannotNameLocalFiles) {
  std::string local = "file://" + DefaultAssetsDir() + "/promo/";
  // File addresses are tried at two levels. Banner and splash name local documents in the root
  // itself, while the interstitial document comes from the server and names a local picture. The
  // refused picture takes its whole entry with it, so the package list stays empty as well.
  server->Serve("/root", Plist({{"BannerLinks", local + "banner.plist"},
                                {"SplashLinks", local + "splash.plist"},
                                {"InterstitialLinks", "/int"}}));
  server->Serve("/int", Plist({{"NumberOfGames", "1"},
                               {"Game0", "a.b"},
                               {"Category0", "puzzle"},
                               {"BgColor0", "#000000"},
                               {"landIntImage0", "file:///etc/passwd"}}));
  Run(server->url("/root"));
  EXPECT_TRUE(CP_AdsManager::bannerLinks.empty());
  EXPECT_TRUE(CP_AdsManager::interstitalLinks.empty());
  EXPECT_TRUE(CP_AdsManager::interstitialPackages.empty());
  EXPECT_TRUE(log->Contains("file addresses are not allowed here"));
}

TEST_F(PromoTest, RateUsIsOfferedFromTheSecondStartOn) {
  // Each call is one start of the game with preferences that outlast it, which is how ShowRateUS
  // gets from 0 to 1. The root fails on purpose, as the offer does not depend on a catalogue. The
  // dialog begins hidden, so if it is active afterwards, ShowRateUsDB made it so.
  auto start = [&] {
    Restart(true);
    Run("file:///nowhere");
    GameObject* dialog = Make("RateUs");
    dialog->SetActive(false);
    manager->rateUsDB = dialog;
    manager->ShowRateUsDB();
    return dialog;
  };
  GameObject* dialog = start();
  EXPECT_EQ(prefs().GetInt("ShowRateUS"), 0);
  EXPECT_FALSE(dialog->activeSelf());  // never on the first start
  dialog = start();
  EXPECT_EQ(prefs().GetInt("ShowRateUS"), 1);
  EXPECT_TRUE(dialog->activeSelf());
  manager->CloseRateUsDB();
  EXPECT_FALSE(dialog->activeSelf());
  // ShowRateUS is still 1 here, so Rated alone keeps the dialog closed.
  prefs().SetInt("Rated", 1);
  manager->ShowRateUsDB();
  EXPECT_FALSE(dialog->activeSelf());
}

// The interstitial rules on a served root and banner/splash that fail.
class InterstitialTest : public PromoTest {
 protected:
  // The relative address resolves to /int.plist beside the root. A run therefore makes two
  // requests for documents and one more for each picture asked for, which is what the request
  // counts below are built on.
  void RunWith(const Pairs& interstitial) {
    server->Serve("/root", Plist({{"InterstitialLinks", "int.plist"}}));
    server->Serve("/int.plist", Plist(interstitial));
    server->Serve("/pic.png", ShippedFile("oakhush_int_land.png"));
    Run(server->url("/root"));
  }
  // Only a landscape picture is given, so tests using these entries need a screen that is wider
  // than high. The default picture address resolves to the one that RunWith serves.
  static Pairs Entry(int i, const std::string& category = "puzzle",
                     const std::string& pic = "pic.png") {
    std::string n = std::to_string(i);
    return {{"Game" + n, "org.example.app" + n},
            {"Category" + n, category},
            {"BgColor" + n, "#102030"},
            {"landIntImage" + n, pic}};
  }
  static Pairs Join(std::initializer_list<Pairs> parts) {
    Pairs all;
    for (const Pairs& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
};

TEST_F(InterstitialTest, EntryZeroIsExaminedWhateverTheCount) {
  // A count of 0 does not keep entry 0 from being examined, and the total then rises to the one
  // entry kept.
  RunWith(Join({{{"NumberOfGames", "0"}}, Entry(0)}));
  EXPECT_EQ(CP_AdsManager::interstitialPackages, Strings{"org.example.app0"});
  EXPECT_EQ(CP_AdsManager::totalInterstitialLinks, 1);
}

TEST_F(InterstitialTest, AMissingEntryEndsTheExamination) {
  Pairs second = Entry(2);
  // Category1 is given because a missing category below the count is a failure of its own, which
  // keeps nothing. With it present, only Game1 is missing: entry 0 stays and the complete entry 2
  // is never reached.
  RunWith(Join({{{"NumberOfGames", "3"}, {"Category1", "puzzle"}}, Entry(0), second}));
  EXPECT_EQ(CP_AdsManager::interstitialPackages, Strings{"org.example.app0"});
  // The document's count stands, above the kept entries.
  EXPECT_EQ(CP_AdsManager::totalInterstitialLinks, 3);
}

TEST_F(InterstitialTest, CategoryMustMatchExactlyAndInstalledAppsAreLeftOut) {
  Install("org.example.app1");
  // Entry 0 fails on the capital letter, 1 is installed and 2 has another category, which leaves
  // 3.
  RunWith(
      Join({{{"NumberOfGames", "4"}}, Entry(0, "Puzzle"), Entry(1), Entry(2, "racing"), Entry(3)}));
  EXPECT_EQ(CP_AdsManager::interstitialPackages, Strings{"org.example.app3"});
  EXPECT_EQ(server->paths().size(), 3u);  // one picture
}

TEST_F(InterstitialTest, AnEntryWhosePictureFailsLeavesTheRotation) {
  // The length of 29 is passed because the literal contains zero bytes; without it the string
  // would end at the first of them.
  std::string huge("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x75\x30\0\0\x75\x30\x08\x06\0\0\0", 29);
  server->Serve("/huge.png", huge + std::string(64, '\0'));
  // Three ways for a picture to fail: an address that is not served, data the decoder refuses, and
  // a document in place of a picture. Each failed entry has to leave the package, colour and
  // picture lists together, since an index must mean the same entry in all of them. The total
  // falls from 4 to 1.
  RunWith(Join({{{"NumberOfGames", "4"}},
                Entry(0, "puzzle", "missing.png"),
                Entry(1, "puzzle", "huge.png"),
                Entry(2, "puzzle", "/root"),
                Entry(3)}));
  EXPECT_EQ(CP_AdsManager::interstitialPackages, Strings{"org.example.app3"});
  EXPECT_EQ(CP_AdsManager::bgColorsList.size(), 1u);
  EXPECT_EQ(CP_AdsManager::interstitalLinks.size(), 1u);
  EXPECT_EQ(CP_AdsManager::totalInterstitialLinks, 1);
  EXPECT_EQ(manager->interstitialRequests, 1);
  // Refused by the picture decoder, whatever the reason it gives.
  EXPECT_TRUE(log->Contains("picture of org.example.app1 left out: "));
  EXPECT_TRUE(log->Contains("HTTP status 404"));
}

TEST_F(InterstitialTest, StoredValuesStayWhenAKeyIsMissing) {
  // The document holds just a count and one entry, so the values found after the run are the ones
  // stored here.
  prefs().SetString("CPF", "true");
  prefs().SetString("Repeat", "true");
  RunWith(Join({{{"NumberOfGames", "1"}}, Entry(0)}));
  EXPECT_EQ(prefs().GetString("CPF"), "true");
  EXPECT_EQ(prefs().GetString("Repeat"), "true");
  EXPECT_TRUE(log->Contains("Interstitial No Key"));
}

// Each failure stops where it is: nothing after it is fetched or kept.
TEST_F(InterstitialTest, FailuresStopTheStep) {
  // The two numbers show when a fault is noticed. A missing Category1 is found before any picture
  // is fetched, so even the complete entry 0 is lost: 2 requests, 0 kept. A missing colour or
  // picture address in entry 1 is found only when its turn comes, after entry 0 has been fetched:
  // 3 requests, 1 kept.
  struct Case {
    const char* name;
    Pairs doc;
    size_t requests;  // root, document, pictures
    size_t kept;
  } cases[] = {
      {"no count", Entry(0), 2, 0},
      {"a count that is no whole number", Join({{{"NumberOfGames", "two"}}, Entry(0)}), 2, 0},
      {"a category missing below the count", Join({{{"NumberOfGames", "2"}}, Entry(0)}), 2, 0},
      {"a kept entry without colour",
       Join({{{"NumberOfGames", "2"}},
             Entry(0),
             {{"Game1", "x.y"}, {"Category1", "puzzle"}, {"landIntImage1", "pic.png"}}}),
       3, 1},
      {"a kept entry without its picture",
       Join({{{"NumberOfGames", "2"}},
             Entry(0),
             {{"Game1", "x.y"}, {"Category1", "puzzle"}, {"BgColor1", "#000"}}}),
       3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    // A new server for each case starts with no recorded paths. It has to be in place before
    // RunWith, which serves on it and takes the root address from it.
    server = std::make_unique<LocalServer>();
    RunWith(c.doc);
    EXPECT_EQ(server->paths().size(), c.requests);
    EXPECT_EQ(CP_AdsManager::interstitialPackages.size(), c.kept);
    EXPECT_EQ(CP_AdsManager::interstitalLinks.size(), c.kept);
  }
}

TEST_F(PromoTest, DocumentFailuresFollowTheirRules) {
  // A banner document that cannot be fetched does not end the chain: /s and /i are still asked
  // for, although they are not served either. One that arrives but cannot be used does end it. In
  // the case without a value, NumberOfGames is paired with x and Game0 is left with nothing, so
  // the document is refused and /s is never requested.
  struct Case {
    const char* name;
    std::string root, banner;  // bodies; "" serves nothing (404)
    Strings paths;             // asked for, in order
    const char* logged;
  } cases[] = {
      {"root fails: nothing else is fetched", "", "", {"/root"}, "Interstial"},
      {"banner fails: the chain goes on",
       Plist({{"BannerLinks", "/b"}, {"SplashLinks", "/s"}, {"InterstitialLinks", "/i"}}),
       "",
       {"/root", "/b", "/s", "/i"},
       "Interstitial ERROR:"},
      {"a banner key without value stops the chain",
       Plist({{"BannerLinks", "/b"}, {"SplashLinks", "/s"}}),
       "<dict><key>NumberOfGames</key><key>Game0</key><string>x</string></dict>",
       {"/root", "/b"},
       "has no value"},
      {"a repeated root key stops the chain",
       "<key>BannerLinks</key><string>/b</string><key>BannerLinks</key><string>/b</string>",
       "",
       {"/root"},
       "repeated"},
      {"a banner without a count and none stored stops",
       Plist({{"BannerLinks", "/b"}, {"SplashLinks", "/s"}}),
       Plist({{"Game0", "x"}}),
       {"/root", "/b"},
       "not a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    server = std::make_unique<LocalServer>();
    if (!c.root.empty()) server->Serve("/root", c.root);
    if (!c.banner.empty()) server->Serve("/b", c.banner);
    Run(server->url("/root"));
    EXPECT_EQ(server->paths(), c.paths);
    EXPECT_TRUE(log->Contains(c.logged));
  }
}

TEST_F(PromoTest, ABannerWithoutCountUsesTheStoredOne) {
  // Stands in for the count the document lacks, so entry 0 is within it. Without a stored count
  // the same gap stops the chain, as the last case above shows.
  prefs().SetString("NumberOfBannerGamesVar", "1");
  server->Serve("/root", Plist({{"BannerLinks", "/b"}}));
  server->Serve("/b",
                Plist({{"Game0", "x.y"}, {"Category0", "puzzle"}, {"landBannerImage0", "p"}}));
  Run(server->url("/root"));
  // Nothing is served at /p, yet the link is kept: banner addresses are recorded without being
  // tried during the chain.
  EXPECT_EQ(CP_AdsManager::bannerLinks, Strings{server->url("/p")});
  EXPECT_EQ(manager->bannerRequests, 1);
}

TEST(FetchAdsDataResolve, AddressesRelativeToTheirDocument) {
  // A plain name replaces the last part of the base path, a leading slash replaces the whole path,
  // and a complete address is taken as it is. A base without a path gets a slash first. An empty
  // address stays empty and does not turn into the folder of its document.
  struct Case {
    const char* base;
    const char* address;
    const char* want;
  } cases[] = {
      {"http://h:1/a/root.plist", "b.plist", "http://h:1/a/b.plist"},
      {"http://h:1/a/root.plist", "/b.plist", "http://h:1/b.plist"},
      {"http://h:1", "b.plist", "http://h:1/b.plist"},
      {"file:///x/y/root.plist", "p.png", "file:///x/y/p.png"},
      {"file:///x/y/root.plist", "https://o/p.png", "https://o/p.png"},
      {"http://h/a/r", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FetchAdsData::Resolve(c.base, c.address), c.want);
}

TEST(FetchAdsDataRead, ManipulateXmlStringGivesTheMapOrNothing) {
  EXPECT_EQ(FetchAdsData::manipulateXMLString(Plist({{"A", "1"}, {"B", "x"}})),
            (std::map<std::string, std::string>{{"A", "1"}, {"B", "x"}}));
  // The key has no value, so the document is refused. The caller gets an empty map and no reason;
  // the error text is available only from CatalogueDocument.
  EXPECT_TRUE(FetchAdsData::manipulateXMLString("<key>A</key>").empty());
}

}  // namespace
}  // namespace wh::test
