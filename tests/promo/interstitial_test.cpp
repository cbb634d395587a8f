// The cross-promotion interstitial of CP_AdsManager: shown only while "CPF" is "true", rotating
// with and without "Repeat", a tap opening the store page, the close button, the back key closing
// it half a second later (or, with none on screen, quitting through QuitAPP), and its sound.
#include "platform/audio/audio_source.h"
#include "platform/input/input.h"
#include "platform/ui/image.h"
#include "promo/promo_fixture.h"
#include "promo/quit_app.h"

namespace wh::test {
namespace {

using Strings = std::vector<std::string>;

class InterstitialAdTest : public PromoTest {
 protected:
  InterstitialAdTest() {
    AppControllerAds::isAdMobBannerShowing = false;
    Application::SetOpener([this](const std::vector<std::string>& argv) {
      opened.push_back(argv.back());
      return true;
    });
    prefs().SetString("CPF", "true");
    prefs().SetString("Repeat", "true");
    prefs().SetString("BannerRefreshTime", "5");
    CP_AdsManager::InterstitialShowed = false;
    CP_AdsManager::linkNumber = 0;
    CP_AdsManager::LoadedInst = nullptr;
    CP_AdsManager::LoadedBanner = nullptr;
    CP_AdsManager::BannerShowed = false;
    CP_AdsManager::bannerPackages.clear();
    CP_AdsManager::bannerLinks.clear();
    CP_AdsManager::totalBannerLinks = 0;
    FetchAdsData::examiningInterstitials = false;
    Entries("ABC");
    GameObject* o = Make("CrossPromo");
    rateUs = Make("RateUs", o);
    banner = Make("Banner", o);
    banner->AddComponent<Image>();
    banner->SetActive(false);
    panel = Make("Interstitial", o);
    background = panel->AddComponent<Image>();
    picture = Make("Picture", panel)->AddComponent<Image>();
    panel->SetActive(false);
    manager = o->AddComponent<CP_AdsManager>();
    music = Make("Music")->AddComponent<AudioSource>();
    music->playOnAwake = false;
    music->volume = 0.4f;
    Frames(1);
  }
  ~InterstitialAdTest() override {
    Application::SetOpener(nullptr);
    CP_AdsManager::InterstitialShowed = false;
  }
  // Entries named by letter: app "org.example.X", a picture of its own, colour #102030.
  void Entries(const std::string& letters) {
    CP_AdsManager::interstitialPackages.clear();
    CP_AdsManager::bgColorsList.clear();
    CP_AdsManager::interstitalLinks.clear();
    for (char c : letters) {
      CP_AdsManager::interstitialPackages.push_back(std::string("org.example.") + c);
      CP_AdsManager::bgColorsList.push_back("#102030");
      CP_AdsManager::interstitalLinks.push_back(Sprite::Solid(4, 4, {1, 1, 1, 1}, {c}));
    }
    CP_AdsManager::totalInterstitialLinks = static_cast<int>(letters.size());
  }
  // Shows the current entry; the name of the picture on the panel, or "" when none showed.
  std::string Show() {
    picture->overrideSprite = nullptr;
    manager->ShowInterstitial();
    if (!manager->InterstitialShowing()) manager->ShowInterstitial();  // the first prepared it
    if (!manager->InterstitialShowing() || !picture->overrideSprite) return "";
    return picture->overrideSprite->name();
  }
  void Back() {
    Input::Get().PressBackKey();
    Frames(1);
  }

  std::vector<std::string> opened;
  GameObject* rateUs = nullptr;
  GameObject* banner = nullptr;
  GameObject* panel = nullptr;
  Image* background = nullptr;
  Image* picture = nullptr;
  AudioSource* music = nullptr;
};

TEST_F(InterstitialAdTest, ShowingPutsTheEntryOnScreenSilencedAndOverTheGame) {
  ASSERT_EQ(Show(), "A");
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_FLOAT_EQ(background->color.x, 0x10 / 255.f);
  EXPECT_FLOAT_EQ(background->color.z, 0x30 / 255.f);
  EXPECT_TRUE(picture->preserveAspect);
  EXPECT_FALSE(manager->InterstitialIsLoaded());
  EXPECT_FLOAT_EQ(music->volume, 0.f);
  EXPECT_TRUE(Input::Get().gameInputBlocked());
  EXPECT_TRUE(log->Contains("Interstitial Loaded 0   3"));
  // The close gives every sound back the volume it had, and the game its input.
  manager->CancelInterstitial();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FLOAT_EQ(music->volume, 0.4f);
  EXPECT_FALSE(Input::Get().gameInputBlocked());
  EXPECT_EQ(CP_AdsManager::linkNumber, 1);
  EXPECT_TRUE(manager->InterstitialIsLoaded());  // the next entry is ready
}

TEST_F(InterstitialAdTest, WithoutCPFNothingHappensAtAll) {
  for (const char* cpf : {"", "false", "True", "true "}) {
    SCOPED_TRACE(cpf);
    prefs().SetString("CPF", cpf);
    int before = manager->interstitialRequests;
    manager->ShowInterstitial();
    manager->ShowInterstitial();
    EXPECT_EQ(manager->interstitialRequests, before);
    EXPECT_FALSE(manager->InterstitialShowing());
    EXPECT_FALSE(panel->activeSelf());
  }
}

TEST_F(InterstitialAdTest, RotationStartsAgainWithRepeatAndEndsWithout) {
  struct Case {
    const char* repeat;
    Strings shown;
  } cases[] = {{"true", {"A", "B", "C", "A", "B"}}, {"", {"A", "B", "C", "", ""}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repeat);
    prefs().SetString("Repeat", c.repeat);
    Entries("ABC");
    CP_AdsManager::linkNumber = 0;
    CP_AdsManager::LoadedInst = nullptr;
    Strings shown;
    for (int i = 0; i < 5; ++i) {
      shown.push_back(Show());
      if (manager->InterstitialShowing()) manager->CancelInterstitial();
    }
    EXPECT_EQ(shown, c.shown);
  }
  EXPECT_TRUE(log->Contains("Repeat is On"));
  EXPECT_TRUE(log->Contains("Repeat is offf"));
  EXPECT_EQ(CP_AdsManager::totalInterstitialLinks, 0);
}

TEST_F(InterstitialAdTest, TapOpensTheStorePageAndBringsAReadyBannerBack) {
  CP_AdsManager::LoadedBanner = Sprite::Solid(2, 2, {1, 1, 1, 1});
  CP_AdsManager::bannerPackages = {"org.example.banner"};
  CP_AdsManager::bannerLinks = {"file:///nowhere.png"};
  CP_AdsManager::totalBannerLinks = 1;
  manager->ShowBanner();
  ASSERT_TRUE(banner->activeSelf());
  ASSERT_EQ(Show(), "A");
  EXPECT_FALSE(banner->activeSelf());  // the interstitial hides the banner
  CP_AdsManager::LoadedBanner = Sprite::Solid(2, 2, {1, 1, 1, 1});
  manager->ClickInterstitial();
  EXPECT_EQ(opened, Strings{"https://play.google.com/store/apps/details?id=org.example.A"});
  EXPECT_FALSE(manager->InterstitialShowing());
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(banner->activeSelf());
  EXPECT_FLOAT_EQ(music->volume, 0.4f);
  EXPECT_EQ(CP_AdsManager::linkNumber, 1);
  EXPECT_EQ(Show(), "B");
}

TEST_F(InterstitialAdTest, BackKeyClosesHalfASecondLaterAndQuitsWhenNoneShows) {
  Make("Quit")->AddComponent<QuitAPP>();
  Entries("ABCD");
  ASSERT_EQ(Show(), "A");
  Back();
  EXPECT_FALSE(engine->quitRequested());
  Seconds(0.4f);
  EXPECT_TRUE(manager->InterstitialShowing());
  Seconds(0.2f);
  EXPECT_FALSE(manager->InterstitialShowing());
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(CP_AdsManager::linkNumber, 1);
  EXPECT_FALSE(engine->quitRequested());
  // Twice within the half second: two closes, the rotation moves on by two.
  ASSERT_EQ(Show(), "B");
  Back();
  Back();
  Seconds(0.6f);
  EXPECT_EQ(CP_AdsManager::linkNumber, 3);
  EXPECT_FALSE(engine->quitRequested());
  Back();
  EXPECT_TRUE(engine->quitRequested());
}

TEST_F(InterstitialAdTest, WhileItShowsTheGameDoesNotSeeItsButtons) {
  ASSERT_EQ(Show(), "A");
  Input::Get().SetButtonDown("Pause");  // Escape is both the pause key and the back key
  Input::Get().PressBackKey();
  Frames(1);
  EXPECT_FALSE(Input::Get().GetButtonDown("Pause"));
  EXPECT_FALSE(Input::Get().GetBackKeyDown());
  Seconds(0.6f);
  EXPECT_FALSE(manager->InterstitialShowing());
}

TEST_F(InterstitialAdTest, ABadColourLeavesThePanelUpAndACloseStillEndsIt) {
  CP_AdsManager::bgColorsList[0] = "#12";
  Show();
  EXPECT_TRUE(log->Contains("Error '#12' is no colour"));
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(manager->InterstitialShowing());
  EXPECT_TRUE(manager->InterstitialIsLoaded());
  EXPECT_FLOAT_EQ(music->volume, 0.f);
  manager->CancelInterstitial();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FLOAT_EQ(music->volume, 0.4f);
  EXPECT_EQ(Show(), "B");
}

TEST_F(InterstitialAdTest, AnAppInstalledMeanwhileIsDroppedAndTheNextTakesItsPlace) {
  ASSERT_EQ(Show(), "A");
  Install("org.example.B");
  manager->CancelInterstitial();
  EXPECT_TRUE(log->Contains("if : 1"));
  EXPECT_EQ(CP_AdsManager::interstitialPackages, (Strings{"org.example.A", "org.example.C"}));
  EXPECT_EQ(CP_AdsManager::bgColorsList.size(), 2u);
  EXPECT_EQ(CP_AdsManager::totalInterstitialLinks, 2);
  EXPECT_EQ(Show(), "C");
}

TEST_F(InterstitialAdTest, EntriesTheLoaderHasNotKeptAreNeverRead) {
  // The document counted five; two are kept so far, the third picture is on its way.
  CP_AdsManager::totalInterstitialLinks = 5;
  CP_AdsManager::interstitialPackages.push_back("org.example.D");
  CP_AdsManager::bgColorsList.push_back("#000000");
  CP_AdsManager::interstitalLinks.resize(2);
  FetchAdsData::examiningInterstitials = true;
  CP_AdsManager::linkNumber = 2;
  EXPECT_EQ(Show(), "");
  CP_AdsManager::linkNumber = 4;
  EXPECT_EQ(Show(), "");
  EXPECT_EQ(CP_AdsManager::linkNumber, 4);
  // Once the loader has stopped, an entry it never kept ends the rotation like the last one.
  FetchAdsData::examiningInterstitials = false;
  EXPECT_EQ(Show(), "A");
  CP_AdsManager::linkNumber = 9;
  manager->ClickInterstitial();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(Errors(), 0);
}

TEST_F(InterstitialAdTest, RateOpensTheGamesOwnStorePageAndClosesTheDialog) {
  manager->rateUsDB = rateUs;
  manager->RateUs();
  EXPECT_EQ(opened,
            Strings{"https://play.google.com/store/apps/details?id=com.nightjarlodge.wakehouse"});
  EXPECT_FALSE(rateUs->activeSelf());
  EXPECT_EQ(prefs().GetInt("Rated", 0), 0);  // whether it was rated only the store knows
}

}  // namespace
}  // namespace wh::test
