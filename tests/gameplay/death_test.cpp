/*
 * Follows a death from the catch to the respawn or the game over. A test brings the game past its
 * first wake-up, puts the player in the caught state, calls ScreenFade and then samples the scene
 * just before and after each expected moment. The waits run on the scaled clock, so an ad or a
 * pause that sets the time scale to 0 holds the sequence up.
 */
#include "gameplay_fixture.h"
#include "services/ad_mediation.h"

namespace wh::test {
namespace {

// A game in play: started on continue and past the first wake-up.
class DeathTest : public GameplayTest {
 protected:
  // The lives are set after the load, and the clock then runs to 8 s, when the first wake-up must
  // have released the player.
  void Play(int lives = 3) {
    Load("true", 1);
    gc->lifeCount = lives;
    RunUntil(8);
    ASSERT_FALSE(player->locked);
  }
  void Caught() {
    // What the catch does before the fade: lock the player, dim the UI, darken the torch.
    player->locked = true;
    // Values that the respawn has to undo: the tests later expect full alpha and an interactable
    // canvas.
    gc->canvasToDisable->alpha = 0.25f;
    gc->canvasToDisable->interactable = false;
    gc->TorchEnableDisable(true);
  }
  // Taken from the clip itself, so the expected times follow if its length changes.
  float FadeLength() { return gc->fadeScreen->GetClipLength("FadeIn"); }
};

// Measured from the call: the fade starts at 3 s, the day is taken when the fade ends, the player
// wakes 3 s after that and can move 4.5 s after waking.
TEST_F(DeathTest, TimelineOfOneDeath) {
  Play(3);
  Caught();
  // The clamp, the disabled button and the displaced player are set up only so that the wake-up
  // has something to reset.
  player->clampByY = true;
  Obj("HUD/TorchOff")->GetComponent<Button>()->interactable = false;
  player->transform().SetPosition({20, 0, 20});
  double t0 = engine->time();
  float fade = FadeLength();
  ASSERT_GT(fade, 0.f);
  gc->ScreenFade(2);

  RunUntil(t0 + 2.95);
  EXPECT_NE(gc->fadeScreen->playingClip(), "FadeIn");
  RunUntil(t0 + 3.05);
  EXPECT_EQ(gc->fadeScreen->playingClip(), "FadeIn");  // the screen goes dark
  EXPECT_FALSE(Shown("Player/Camera/Torch"));

  RunUntil(t0 + 3 + fade - 0.05);
  EXPECT_EQ(gc->lifeCount, 3);
  EXPECT_FLOAT_EQ(gc->canvasToDisable->alpha, 0.25f);
  RunUntil(t0 + 3 + fade + 0.05);
  EXPECT_EQ(gc->lifeCount, 2);  // the day is taken
  EXPECT_FLOAT_EQ(gc->canvasToDisable->alpha, 1);
  EXPECT_TRUE(gc->canvasToDisable->interactable);
  EXPECT_TRUE(gc->canvasToDisable->blocksRaycasts);
  EXPECT_TRUE(Shown("Player/Camera/Torch"));  // lit again
  EXPECT_TRUE(Shown("Overlays/Days"));
  EXPECT_EQ(Obj("Overlays/Days/Count")->GetComponent<Text>()->text, "2");
  EXPECT_EQ(gc->daysText->text, "Days left");
  EXPECT_TRUE(log->Contains("Days screen: 2 Days left"));

  double woke = t0 + 3 + fade + 3;
  RunUntil(woke - 0.05);
  EXPECT_TRUE(Shown("Overlays/Days"));
  RunUntil(woke + 0.05);
  EXPECT_FALSE(Shown("Overlays/Days"));
  EXPECT_LT(Distance(player->transform().position(), Obj("PlayerSpawn")->transform.position()),
            1e-4f);
  // The agent stands the enemy on the navigation mesh, a few centimetres off the point.
  EXPECT_LT(Distance(enemy->transform().position(), Obj("EnemySpawn")->transform.position()), 0.1f);
  EXPECT_FALSE(player->clampByY);
  EXPECT_TRUE(Obj("HUD/TorchOff")->GetComponent<Button>()->interactable);
  EXPECT_EQ(player->cameraAnimation->playingClip(), "WakeUpAnim");
  EXPECT_EQ(gc->fadeScreen->playingClip(), "FadeOut");
  EXPECT_TRUE(player->locked);

  RunUntil(woke + 4.45);
  EXPECT_TRUE(player->locked);
  RunUntil(woke + 4.55);
  EXPECT_FALSE(player->locked);  // released
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

// With two lives the first death shows a 1 and the second ends the game. With one life the first
// death ends it.
struct LivesCase {
  int lives;
  const char* screen;  // days screen after the first death; null: game over at once
  const char* label;
};

class LivesTest : public DeathTest, public ::testing::WithParamInterface<LivesCase> {};

TEST_P(LivesTest, LastDayEndsTheGameWithoutADaysScreen) {
  const LivesCase& c = GetParam();
  Play(c.lives);
  Caught();
  gc->ScreenFade(2);
  RunUntil(engine->time() + 3 + FadeLength() + 0.1);
  if (c.screen) {
    EXPECT_TRUE(Shown("Overlays/Days"));
    EXPECT_EQ(Obj("Overlays/Days/Count")->GetComponent<Text>()->text, c.screen);
    EXPECT_EQ(gc->daysText->text, c.label);
    EXPECT_FALSE(Shown("HUD/GameOverPanel"));
    // Long enough for the 3 s days screen and the 4.5 s wake-up, 7.5 s together, so the next catch
    // finds a player in play.
    RunUntil(engine->time() + 8);
    Caught();
    gc->ScreenFade(3);  // in a bed: one second longer
    RunUntil(engine->time() + 4 + FadeLength() - 0.1);
    EXPECT_FALSE(Shown("HUD/GameOverPanel"));
    // Moves from 0.1 s before the expected end to 0.1 s after it.
    RunUntil(engine->time() + 0.2);
  }
  EXPECT_TRUE(Shown("HUD/GameOverPanel"));
  EXPECT_FALSE(Shown("Overlays/Days"));
  // The last day is not subtracted: the count stays at 1 in both cases.
  EXPECT_EQ(gc->lifeCount, 1);
  EXPECT_EQ(engine->prefs().GetInt("HasSaveGame", -1), 0);
  EXPECT_FLOAT_EQ(engine->timeScale, 1);  // nothing else stops
  // A respawn would have released the player after about 7.5 s, so a lock that still holds now
  // shows that none was started.
  RunUntil(engine->time() + 10);
  EXPECT_TRUE(player->locked);  // no respawn
}

INSTANTIATE_TEST_SUITE_P(Lives, LivesTest,
                         ::testing::Values(LivesCase{2, "1", "Day left"},
                                           LivesCase{1, nullptr, nullptr}));

TEST_F(DeathTest, InterstitialHoldsTheDaysScreenUntilClosed) {
  AdMediation& ads = AdMediation::Get();
  ads.settings.interstitial = {0.5f, 1, 2};
  ads.Initialize();
  Play(3);
  ASSERT_TRUE(AdMediation::IsInterstitialAdLoaded());
  Caught();
  double t0 = engine->time();
  gc->ScreenFade(2);
  RunUntil(t0 + 2.99);
  // Once the ad is up the scaled clock stands still and waiting for a clock time would not end, so
  // this last step is given as a duration.
  Seconds(0.05f);  // the scaled clock stops with the ad
  ASSERT_TRUE(ads.adOnScreen());
  EXPECT_TRUE(gc->subscribedToInterstitial());
  EXPECT_FLOAT_EQ(engine->timeScale, 0);
  EXPECT_TRUE(AudioListener::pause);
  Frames(600);  // ten seconds with the ad up: the fade waits
  EXPECT_EQ(gc->lifeCount, 3);
  EXPECT_FALSE(Shown("Overlays/Days"));
  EXPECT_EQ(log->Count("Interstitial Closed"), 0);

  ads.CloseAd();
  EXPECT_FLOAT_EQ(engine->timeScale, 1);
  EXPECT_FALSE(AudioListener::pause);
  EXPECT_EQ(log->Count("Interstitial Closed"), 1);
  EXPECT_FALSE(gc->subscribedToInterstitial());
  // The kill wait was already over when the ad opened, so after closing only the fade remains.
  RunUntil(engine->time() + FadeLength() + 0.05);
  EXPECT_EQ(gc->lifeCount, 2);
  EXPECT_TRUE(Shown("Overlays/Days"));

  // The next death subscribes again; its handler runs once for its own ad.
  RunUntil(engine->time() + 8);
  ASSERT_TRUE(AdMediation::IsInterstitialAdLoaded());
  Caught();
  gc->ScreenFade(2);
  RunUntil(engine->time() + 2.99);
  Seconds(0.05f);
  ASSERT_TRUE(ads.adOnScreen());
  EXPECT_TRUE(gc->subscribedToInterstitial());
  ads.CloseAd();
  EXPECT_EQ(log->Count("Interstitial Closed"), 2);
  // The closing line is logged as an error; counting by level confirms that for both ads.
  int errorLines = 0;
  for (auto& l : log->lines)
    if (l.text == "Interstitial Closed") errorLines += l.level == LogLevel::Error;
  EXPECT_EQ(errorLines, 2);
}

TEST_F(DeathTest, NoInterstitialLoadedMeansNoSubscription) {
  Play(3);
  Caught();
  double t0 = engine->time();
  gc->ScreenFade(2);
  RunUntil(t0 + 3.05);
  EXPECT_FALSE(gc->subscribedToInterstitial());
  EXPECT_FALSE(AdMediation::Get().adOnScreen());
  RunUntil(t0 + 3 + FadeLength() + 0.05);
  EXPECT_EQ(gc->lifeCount, 2);
}

TEST_F(DeathTest, PauseDuringTheKillWaitDelaysTheFade) {
  Play(3);
  Caught();
  // Uses real time, because the scaled clock does not count the pause. One second before the
  // pause, five in it and two after it put the fade at 8 s.
  double r0 = engine->realtime();
  gc->ScreenFade(2);
  Seconds(1);
  gc->PauseGame();
  EXPECT_TRUE(gc->pause);
  EXPECT_TRUE(Shown("HUD/PausePanel"));
  EXPECT_FLOAT_EQ(engine->timeScale, 0);
  EXPECT_TRUE(log->Contains("Pause "));
  Seconds(5);
  gc->PauseGame();
  EXPECT_FALSE(Shown("HUD/PausePanel"));
  EXPECT_FLOAT_EQ(engine->timeScale, 1);
  while (engine->realtime() < r0 + 7.95) engine->Frame();
  EXPECT_NE(gc->fadeScreen->playingClip(), "FadeIn");
  while (engine->realtime() < r0 + 8.05) engine->Frame();
  EXPECT_EQ(gc->fadeScreen->playingClip(), "FadeIn");
}

}  // namespace
}  // namespace wh::test
