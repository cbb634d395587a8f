// Neither banner may cover a control: every button and slider of every main-menu panel, opened as
// a player opens it, stays clear of the ad service's banner at the bottom and of the
// cross-promotion banner at the top, in windows of the usual shapes.
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_system.h"
#include "promo/promo_fixture.h"

namespace wh::test {
namespace {

struct Window {
  int w, h;
  const char* name;
};

class PromoLayoutTest : public PromoTest, public ::testing::WithParamInterface<Window> {
 protected:
  PromoLayoutTest() {
    AppControllerAds::isAdMobBannerShowing = false;
    UISystem::SetScreenSize(GetParam().w, GetParam().h);
    Screen::SetSize(GetParam().w, GetParam().h);
  }
  ~PromoLayoutTest() override { UISystem::SetScreenSize(1280, 720); }

  Rect ScreenRect(const std::string& path) {
    GameObject* o = engine->Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->GetComponent<RectTransform>()->screenRect() : Rect{};
  }
  static bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
  }
  static std::string PathOf(GameObject* o) { return o->Path(); }
  // Every control on screen now, but the banners' own and the cross-promotion's (its dialogs lie
  // over everything by design).
  std::vector<GameObject*> Controls() {
    std::vector<GameObject*> out;
    auto keep = [&](Component* c) {
      std::string p = PathOf(c->gameObject());
      if (p.rfind("CrossPromotion", 0) != 0 && p.rfind("Banner/", 0) != 0)
        out.push_back(c->gameObject());
    };
    for (Button* b : engine->FindObjectsOfType<Button>()) keep(b);
    for (Slider* s : engine->FindObjectsOfType<Slider>()) keep(s);
    return out;
  }
  void ExpectClear(const char* panel) {
    SCOPED_TRACE(panel);
    Rect ad = ScreenRect("Banner/TestBanner/Strip"), ours = ScreenRect("CrossPromotion/Banner");
    std::vector<GameObject*> controls = Controls();
    EXPECT_GT(controls.size(), 1u);
    for (GameObject* c : controls) {
      Rect r = c->GetComponent<RectTransform>()->screenRect();
      EXPECT_FALSE(Overlap(r, ad)) << PathOf(c) << " under the ad service's banner";
      EXPECT_FALSE(Overlap(r, ours)) << PathOf(c) << " under the cross-promotion banner";
      EXPECT_GE(r.x, 0) << PathOf(c);
      EXPECT_LE(r.xMax(), GetParam().w + 0.5f) << PathOf(c);
    }
  }
  void Press(const std::string& path) {
    GameObject* o = engine->Find(path);
    ASSERT_NE(o, nullptr) << path;
    o->GetComponent<Button>()->Press();
    Frames(2);
  }
};

TEST_P(PromoLayoutTest, NoBannerCoversAControlOfAnyMenuPanel) {
  LoadError err;
  ASSERT_TRUE(engine->scenes().LoadNow("StartScene", &err)) << err.ToString();
  auto* loader = engine->Find("CrossPromotion")->GetComponent<FetchAdsData>();
  for (int i = 0; i < 600 && !loader->finished; ++i) Frames(1);
  ASSERT_TRUE(loader->finished);
  ASSERT_TRUE(engine->scenes().LoadNow("MainMenu", &err)) << err.ToString();
  for (int i = 0; i < 600 && !engine->Find("Banner/TestBanner/Strip"); ++i) Frames(1);
  Seconds(1);
  ASSERT_NE(engine->Find("Banner/TestBanner/Strip"), nullptr);
  // The menu opens with an interstitial (no rate-us on a first start); closed, the banner is back.
  ASSERT_TRUE(engine->Find("CrossPromotion/Interstitial")->activeInHierarchy());
  EXPECT_FALSE(engine->Find("CrossPromotion/RateUs")->activeInHierarchy());
  // The ad service's banner is drawn over everything, the interstitial too: its controls keep
  // clear of it.
  for (const char* c : {"Picture", "Get", "Close"}) {
    Rect r = ScreenRect(std::string("CrossPromotion/Interstitial/") + c);
    EXPECT_FALSE(Overlap(r, ScreenRect("Banner/TestBanner/Strip"))) << c;
    EXPECT_GE(r.y, 0) << c;
    EXPECT_LE(r.yMax(), GetParam().h + 0.5f) << c;
  }
  Press("CrossPromotion/Interstitial/Close");
  ASSERT_TRUE(engine->Find("CrossPromotion/Banner")->activeInHierarchy());

  ExpectClear("main menu");
  Press("UI/MainMenu/Panel/Setting");
  ExpectClear("settings");
  Press("UI/Settings/Frame/AllSettings");
  ExpectClear("all settings");
  Press("UI/AllSettings/Frame/Back");
  Press("UI/Settings/Frame/Close");
  Press("UI/MainMenu/Panel/Dailyreward");
  ExpectClear("daily rewards");
  Press("UI/DailyRewards/Frame/Close");
  Press("UI/MainMenu/Panel/NewGame");
  ExpectClear("looks");
  Press("UI/Selection/Bottom/Play");
  ExpectClear("difficulty");
  Press("UI/Difficulty/Frame/Back");
  Press("UI/Selection/Back");
  Press("UI/MainMenu/Panel/Quit");
  ExpectClear("quit");
}

INSTANTIATE_TEST_SUITE_P(Windows, PromoLayoutTest,
                         ::testing::Values(Window{1280, 720, "wide"}, Window{1920, 1080, "full_hd"},
                                           Window{2340, 1080, "phone_wide"},
                                           Window{1024, 768, "four_three"},
                                           Window{1280, 1024, "five_four"},
                                           Window{800, 600, "small"},
                                           Window{1080, 2340, "portrait"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wh::test
