// The cross-promotion as the scenes place it, with the shipped catalogue: the demo scene's splash
// and banner rotate on their periods, the interstitial shows and a tap opens the promoted app's
// store page, the back key quits when no ad is up, and the house keeps the banner away.
#include <set>

#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "promo/promo_fixture.h"

namespace wh::test {
namespace {

using Strings = std::vector<std::string>;

class PromoScenesTest : public PromoTest {
 protected:
  PromoScenesTest() {
    AppControllerAds::isAdMobBannerShowing = false;
    Application::SetOpener([this](const std::vector<std::string>& argv) {
      opened.push_back(argv.back());
      return true;
    });
  }
  ~PromoScenesTest() override { Application::SetOpener(nullptr); }
  GameObject* Object(const char* path) {
    GameObject* o = engine->Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  // The names of the pictures put on `image` within `seconds`, in order.
  Strings Pictures(Image* image, float seconds) {
    Strings out;
    SpritePtr last = image->sprite;
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      Frames(1);
      if (image->sprite != last && image->sprite) out.push_back(image->sprite->name());
      last = image->sprite;
    }
    return out;
  }
  static std::string App(const std::string& picture) {
    return picture.substr(picture.rfind('/') + 1,
                          picture.find('_', picture.rfind('/')) - picture.rfind('/') - 1);
  }
  std::vector<std::string> opened;
};

TEST_F(PromoScenesTest, DemoSceneRotatesShowsAndOpensTheStore) {
  LoadError err;
  ASSERT_TRUE(engine->scenes().LoadNow("PromoDemo", &err)) << err.ToString();
  auto* loader = Object("CrossPromotion")->GetComponent<FetchAdsData>();
  for (int i = 0; i < 600 && !loader->finished; ++i) Frames(1);
  ASSERT_TRUE(loader->finished);
  EXPECT_EQ(CP_AdsManager::interstitalLinks.size(), 3u);  // the racing game is left out

  // The splash swaps every 3 s over the three apps; the banner every 8 s.
  Image* splash = Object("UI/Splash/Picture")->GetComponent<Image>();
  Image* banner = Object("CrossPromotion/Banner")->GetComponent<Image>();
  Strings splashes = Pictures(splash, 9.5f);
  ASSERT_GE(splashes.size(), 3u);
  std::set<std::string> apps;
  for (size_t k = 0; k < 3; ++k) apps.insert(App(splashes[k]));
  EXPECT_EQ(apps, (std::set<std::string>{"quillmoor", "brambleward", "oakhush"}));
  EXPECT_TRUE(Object("UI/Splash/Picture")->activeSelf());
  Strings banners = Pictures(banner, 8.5f);
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_TRUE(Object("CrossPromotion/Banner")->activeSelf());

  // "Show interstitial": the first entry over everything, the banner away.
  Object("UI/ShowInterstitial")->GetComponent<Button>()->Press();
  GameObject* panel = Object("CrossPromotion/Interstitial");
  ASSERT_TRUE(panel->activeSelf());
  EXPECT_FALSE(Object("CrossPromotion/Banner")->activeSelf());
  Image* picture = Object("CrossPromotion/Interstitial/Picture")->GetComponent<Image>();
  ASSERT_TRUE(picture->overrideSprite);
  EXPECT_EQ(App(picture->overrideSprite->name()), "quillmoor");
  Object("CrossPromotion/Interstitial/Picture")->GetComponent<Button>()->Press();
  EXPECT_EQ(opened,
            Strings{"https://play.google.com/store/apps/details?id=com.nightjarlodge.quillmoor"});
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(Object("CrossPromotion/Banner")->activeSelf());

  // The next one closes with its X; then the back key, with no ad up, quits.
  Object("UI/ShowInterstitial")->GetComponent<Button>()->Press();
  EXPECT_EQ(App(picture->overrideSprite->name()), "brambleward");
  Object("CrossPromotion/Interstitial/Close")->GetComponent<Button>()->Press();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(engine->quitRequested());
  Input::Get().PressBackKey();
  Frames(1);
  EXPECT_TRUE(engine->quitRequested());
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(Errors(), 0);
}

// From the second start the menu offers rate-us (under the interstitial). The keys work the
// dialog, not the menu beneath: Return presses its "Later", and Esc closes it too.
TEST_F(PromoScenesTest, TheKeysWorkTheRateUsDialogNotTheMenuBeneath) {
  auto press = [&](const char* button) {
    engine->service<Input>().SetButtonDown(button);
    Frames(1);
    engine->service<Input>().SetButtonUp(button);
    Frames(1);
  };
  LoadError err;
  for (const char* key : {"Submit", "Cancel"}) {
    SCOPED_TRACE(key);
    Restart();
    ResetState();
    AppControllerAds::isAdMobBannerShowing = false;
    engine->prefs().SetInt("ShowRateUS", 1);
    ASSERT_TRUE(engine->scenes().LoadNow("PromoDemo", &err)) << err.ToString();
    auto* loader = Object("CrossPromotion")->GetComponent<FetchAdsData>();
    for (int i = 0; i < 600 && !loader->finished; ++i) Frames(1);
    ASSERT_TRUE(engine->scenes().LoadNow("MainMenu", &err)) << err.ToString();
    Frames(2);
    GameObject* rate = Object("CrossPromotion/RateUs");
    ASSERT_TRUE(rate->activeSelf());
    ASSERT_TRUE(Object("CrossPromotion/Interstitial")->activeSelf());
    press(key);  // held back while the interstitial is up
    EXPECT_TRUE(rate->activeSelf());
    Object("CrossPromotion/Interstitial/Close")->GetComponent<Button>()->Press();
    Frames(1);
    press("Submit");  // the first key shows the focus
    press(key);
    EXPECT_FALSE(rate->activeSelf());
    EXPECT_TRUE(Object("UI/MainMenu")->activeSelf());
    EXPECT_FALSE(Object("UI/Selection")->activeSelf());
    EXPECT_FALSE(Object("UI/QuitPanel")->activeSelf());
    EXPECT_TRUE(opened.empty());
  }
}

// The start scene shows the splash and keeps the banner for the menu; both houses keep it away
// from their controls; the scene after each has it back, its timer running.
TEST_F(PromoScenesTest, TheStartAndGameplayScenesKeepTheBannerAway) {
  LoadError err;
  ASSERT_TRUE(engine->scenes().LoadNow("StartScene", &err)) << err.ToString();
  auto* loader = Object("CrossPromotion")->GetComponent<FetchAdsData>();
  for (int i = 0; i < 600 && !loader->finished; ++i) Frames(1);
  ASSERT_TRUE(loader->finished);
  Seconds(9);  // past the banner's period: the picture that came waits
  GameObject* banner = Object("CrossPromotion/Banner");
  EXPECT_FALSE(banner->activeSelf());
  for (const char* house : {"EnemyHouse", "House"}) {
    SCOPED_TRACE(house);
    engine->scenes().LoadScene("Demo");
    Frames(2);
    EXPECT_TRUE(banner->activeSelf());
    EXPECT_TRUE(CP_AdsManager::cp->IsInvoking("ShowBanner"));
    engine->scenes().LoadScene(house);
    Seconds(12);
    EXPECT_FALSE(banner->activeSelf());  // also past its period: the rotation is held
  }
  engine->scenes().LoadScene("Demo");
  Frames(2);
  EXPECT_TRUE(banner->activeSelf());
}

}  // namespace
}  // namespace wh::test
