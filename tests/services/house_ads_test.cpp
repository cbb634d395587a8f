// The services as the house scene places them: an interstitial after a death, and the keys
// that do not reach the game behind it.
#include "gameplay/game_controll.h"
#include "menu/main_menu.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/preferences_store.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "services/ad_mediation.h"
#include "services/test_ad_card.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

class HouseAdsTest : public EngineTest {
 protected:
  HouseAdsTest() { AudioListener::pause = false; }
  ~HouseAdsTest() override {
    AudioListener::pause = false;
    MainMenu::i = -1;
  }
};

TEST_F(HouseAdsTest, PauseKeyOverADeathsInterstitialDoesNotPauseTheGameBehindIt) {
  engine->prefs().SetString("TutorialPlayed", "true");
  MainMenu::i = 1;  // continue: straight to the wake-up
  LoadError err;
  ASSERT_TRUE(engine->scenes().LoadNow("EnemyHouse", &err)) << err.ToString();
  Seconds(9);
  AdMediation& ads = AdMediation::Get();
  ASSERT_TRUE(ads.initialized());  // by the scene's ads initialiser
  ASSERT_TRUE(AdMediation::IsInterstitialAdLoaded());
  GameControll* gc = engine->Find("Game")->GetComponent<GameControll>();
  gc->ScreenFade(2);
  Seconds(3.05f);
  ASSERT_TRUE(ads.adOnScreen());
  EXPECT_TRUE(log->Contains("ads: showing a test Interstitial"));

  Input& in = Input::Get();
  in.SetButtonDown("Pause");  // Esc
  Frames(2);
  EXPECT_FALSE(gc->pause);
  EXPECT_FALSE(engine->Find("HUD/PausePanel")->activeSelf());
  Seconds(3);
  ads.card()->GetComponent<TestAdCard>()->Close();
  EXPECT_FALSE(ads.adOnScreen());
  EXPECT_FLOAT_EQ(engine->timeScale, 1);
  int lives = gc->lifeCount;
  Seconds(1.1f);
  EXPECT_EQ(gc->lifeCount, lives - 1);  // the death goes on after the ad

  // Esc pauses again once the ad is gone.
  in.SetButtonDown("Pause");
  Frames(1);
  EXPECT_TRUE(gc->pause);
  EXPECT_FLOAT_EQ(engine->timeScale, 0);
  EXPECT_EQ(Errors(), 1);  // "Interstitial Closed", which the game logs at error level
  EXPECT_EQ(log->Count("Interstitial Closed"), 1);
}

}  // namespace
}  // namespace wh::test
