/*
 * Drives the splash and banner rotations frame by frame and checks which app's picture is up, what
 * a tap opens and when the timers run. Two fixtures fill the managers' static lists with entries
 * that point at local files, set a refresh time of "1", build the objects and step one frame
 * before a test makes its first request. Their Shown helpers then step frames until the sprite
 * changes and turn the shown index into a letter, so the order of apps can be compared. That state
 * is static and outlives a test, hence the resets around it.
 */
#include "promo/splash_ads_manager.h"

#include "platform/ui/image.h"
#include "promo/app_controller_ads.h"
#include "promo/promo_fixture.h"

namespace wh::test {
namespace {

using Strings = std::vector<std::string>;

class SplashTest : public PromoTest {
 protected:
  // Local pictures arrive in the next frame, so the rotation's timing does not hang on a socket.
  SplashTest() {
    // The base constructor has just set this flag to false and the banner flag to true, so both
    // are set again here, after it.
    FetchAdsData::catalogueIsLocal = true;
    AppControllerAds::isAdMobBannerShowing = false;
  }
  ~SplashTest() override {
    FetchAdsData::catalogueIsLocal = false;
    AppControllerAds::isAdMobSplashShowing = false;
    Application::SetOpener(nullptr);
  }
  // Entries named by letter, app "org.example.X", picture X.png.
  void Entries(const std::string& letters) {
    // ResetState does not touch these two lists, so an earlier test's entries must go first.
    // Packages and links are parallel, index i in both belonging to one app, and totalSplashLinks
    // has to match their length.
    SplashAdsManager::splashPackages.clear();
    SplashAdsManager::splashLinks.clear();
    for (char c : letters) {
      std::string n(1, c);
      std::string path = data.path() + "/" + n + ".png";
      std::ofstream(path, std::ios::binary) << ShippedFile("quillmoor_splash_land.png");
      SplashAdsManager::splashPackages.push_back("org.example." + n);
      SplashAdsManager::splashLinks.push_back("file://" + path);
    }
    SplashAdsManager::totalSplashLinks = static_cast<int>(letters.size());
    SplashAdsManager::SplashlinkNumber = -1;
    SplashAdsManager::SplashFirstTime = 0;
    SplashAdsManager::SplashShowed = false;
    SplashAdsManager::LoadedSplash = nullptr;
    prefs().SetString("SplashRefreshTime", "1");
    GameObject* o = Make("Splash");
    picture = Make("Picture", o);
    image = picture->AddComponent<Image>();
    splash = o->AddComponent<SplashAdsManager>();
    splash->SplashObject = picture;
    Frames(1);
    splash->pictureLimits.totalSeconds = 1;
  }
  // Steps frames until `n` pictures have been shown; the letters of the apps shown, in order.
  Strings Shown(size_t n) {
    Strings out;
    // Pictures are told apart by sprite pointer, not by content, so the same file loaded again
    // counts as a new one, while a picture already up at the call does not. If nothing arrives,
    // the frame limit ends the loop and the caller gets fewer than `n` letters.
    SpritePtr last = image->sprite;
    for (long i = 0; i < 100000 && out.size() < n; ++i) {
      engine->Frame();
      if (image->sprite != last) {
        last = image->sprite;
        // The prefix "org.example." has 12 characters, so "org.example.B" gives "B".
        out.push_back(SplashAdsManager::splashPackages[SplashAdsManager::SplashShownID].substr(12));
      }
    }
    return out;
  }

  GameObject* picture = nullptr;
  Image* image = nullptr;
  SplashAdsManager* splash = nullptr;
};

TEST_F(SplashTest, RotatesOnItsPeriodAndDownloadsEachTurnAgain) {
  Entries("A");
  splash->RequestSplash();
  EXPECT_EQ(Shown(3), (Strings{"A", "A", "A"}));  // a new picture each turn
  EXPECT_TRUE(picture->activeSelf());
  EXPECT_TRUE(SplashAdsManager::SplashShowed);
  EXPECT_TRUE(splash->IsInvoking("ShowSplash"));
}

TEST_F(SplashTest, AnAppInstalledDuringTheRunIsDroppedAtItsTurn) {
  Entries("ABCD");
  splash->RequestSplash();
  EXPECT_EQ(Shown(1), Strings{"A"});  // B is on its way already
  // B still appears once after this, because its picture was requested earlier: the installed
  // check is made when a picture is asked for, not when it is shown.
  Install("org.example.B");
  // At B's next turn it is dropped and D asked for: C, which moved into B's place, waits.
  EXPECT_EQ(Shown(5), (Strings{"B", "C", "D", "A", "D"}));
  // The last D was read through the shortened list: it stood at index 3 among four entries and at
  // index 2 once B had gone.
  EXPECT_EQ(SplashAdsManager::splashPackages,
            (Strings{"org.example.A", "org.example.C", "org.example.D"}));
  EXPECT_EQ(SplashAdsManager::totalSplashLinks, 3);
}

TEST_F(SplashTest, WhileTheServiceSplashShowsPicturesRotateHidden) {
  AppControllerAds::isAdMobSplashShowing = true;
  Entries("AB");
  splash->RequestSplash();
  ASSERT_EQ(Shown(1).size(), 1u);
  EXPECT_NE(image->sprite, nullptr);
  EXPECT_FALSE(picture->activeSelf());
}

TEST_F(SplashTest, TapOpensTheStorePageOfTheAppOnScreenAndHideStops) {
  std::vector<std::string> opened;
  Application::SetOpener([&](const std::vector<std::string>& argv) {
    opened.push_back(argv.back());
    return true;
  });
  Entries("AB");
  splash->RequestSplash();
  ASSERT_EQ(Shown(1).size(), 1u);
  splash->ClickSplash();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("org.example.A"), std::string::npos) << opened[0];
  splash->HideSplash();
  EXPECT_FALSE(SplashAdsManager::SplashShowed);
  EXPECT_FALSE(picture->activeSelf());
  EXPECT_FALSE(splash->IsInvoking("ShowSplash"));
  // An entry that left the list opens nothing.
  SplashAdsManager::SplashShownID = 7;
  // Index 7 is past the end of a list of two, so the tap must not reach the opener.
  splash->ClickSplash();
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(SplashTest, AnEmptyListOnlyHides) {
  Entries("");
  // The picture starts active so that the hiding can be seen, and the frames stepped later give a
  // stray request time to put up a sprite.
  picture->SetActive(true);
  splash->ShowSplash();
  splash->RequestSplash();
  EXPECT_FALSE(picture->activeSelf());
  Frames(3);
  EXPECT_EQ(image->sprite, nullptr);
}

}  // namespace
}  // namespace wh::test

namespace wh::test {
namespace {

// The banner rotates as the splash does, on child 1 of the manager's object.
class BannerTest : public PromoTest {
 protected:
  BannerTest() {
    FetchAdsData::catalogueIsLocal = true;
    AppControllerAds::isAdMobBannerShowing = false;
    std::string path = data.path() + "/b.png";
    std::ofstream(path, std::ios::binary) << ShippedFile("oakhush_banner_land.png");
    CP_AdsManager::bannerPackages = {"org.example.A", "org.example.B"};
    CP_AdsManager::bannerLinks = {"file://" + path, "file://" + path};
    CP_AdsManager::totalBannerLinks = 2;
    CP_AdsManager::bannerlinkNumber = -1;
    CP_AdsManager::BannerFirstTime = 0;
    CP_AdsManager::BannerShowed = false;
    CP_AdsManager::LoadedBanner = nullptr;
    prefs().SetString("BannerRefreshTime", "1");
    GameObject* o = Make("CrossPromo");
    Make("Unused", o);
    banner = Make("Banner", o);
    // Starts hidden, so an active banner later in a test shows that the arriving picture turned it
    // on.
    banner->SetActive(false);
    image = banner->AddComponent<Image>();
    manager = o->AddComponent<CP_AdsManager>();
    Frames(1);
  }
  ~BannerTest() override {
    FetchAdsData::catalogueIsLocal = false;
    Application::SetOpener(nullptr);
  }
  // Steps frames until `n` pictures have been put on the banner; the apps' last letters.
  std::string Shown(size_t n) {
    std::string out;
    SpritePtr last = image->sprite;
    for (long i = 0; i < 100000 && out.size() < n; ++i) {
      engine->Frame();
      if (image->sprite != last) {
        last = image->sprite;
        out += CP_AdsManager::bannerPackages[CP_AdsManager::bannerShownID].back();
      }
    }
    return out;
  }
  GameObject* banner = nullptr;
  Image* image = nullptr;
};

TEST_F(BannerTest, FirstPictureShowsOnArrivalThenRotatesOnItsTimer) {
  manager->RequestBanner();
  EXPECT_EQ(Shown(1), "A");
  EXPECT_TRUE(banner->activeSelf());
  EXPECT_TRUE(manager->BannerShowing());
  EXPECT_TRUE(manager->IsInvoking("ShowBanner"));
  // A is already up and is not counted again, so the next three changes run B, A, B.
  EXPECT_EQ(Shown(3), "BAB");
}

TEST_F(BannerTest, TapOpensTheStorePageOfTheBannerOnScreen) {
  std::vector<std::string> opened;
  Application::SetOpener([&](const std::vector<std::string>& argv) {
    opened.push_back(argv.back());
    return true;
  });
  manager->RequestBanner();
  ASSERT_EQ(Shown(1), "A");
  manager->ClickBanner();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("org.example.A"), std::string::npos) << opened[0];
}

TEST_F(BannerTest, TheServiceBannerKeepsOursHiddenAndUnrequested) {
  manager->RequestBanner();
  ASSERT_EQ(Shown(1), "A");
  AppControllerAds::isAdMobBannerShowing = true;
  // The manager reacts to the flag while frames run, so one must pass before the result can be
  // checked.
  Frames(1);
  EXPECT_FALSE(banner->activeSelf());
  EXPECT_FALSE(manager->BannerShowing());
  EXPECT_FALSE(manager->IsInvoking("ShowBanner"));
  int before = CP_AdsManager::bannerlinkNumber;
  manager->RequestBanner();
  // An unchanged index means that the refused request did not use up a turn of the rotation.
  EXPECT_EQ(CP_AdsManager::bannerlinkNumber, before);
}

}  // namespace
}  // namespace wh::test
