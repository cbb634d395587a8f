// A full-screen ad as the game behind it sees it: held time, blocked input, what comes back on
// close; and the interstitial placements on a button, a timer and breaks.
#include "platform/audio/audio_listener.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "services/ad_mediation.h"
#include "services/interstitial_ad_control.h"
#include "services/test_ad_card.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

// What the game would do with its keys: counts the pause key and the interact button.
class KeyProbe : public Component {
 public:
  int pauses = 0, interacts = 0;
  float vertical = 0;
  void Update() override {
    Input& in = Input::Get();
    pauses += in.GetButtonDown("Pause");
    interacts += in.GetButtonDown("Interact");
    vertical = in.GetAxis("Vertical");
  }
};

class AdScreenTest : public EngineTest {
 protected:
  AdScreenTest() { AudioListener::pause = false; }
  ~AdScreenTest() override { AudioListener::pause = false; }
  AdMediation& ads() { return engine->service<AdMediation>(); }
  void Loaded(float countdown = 1) {
    ads().settings.interstitial = {0, 1, countdown};
    ads().Initialize();
    Frames(1);
    ASSERT_TRUE(AdMediation::IsInterstitialAdLoaded());
  }
  // A click as the mouse makes it: down and up over the middle of `o`.
  void Click(GameObject* o) {
    Vec2 p = o->GetComponent<RectTransform>()->screenRect().center();
    Input& in = Input::Get();
    in.QueuePointer({PointerEvent::Phase::Down, -1, p});
    Frames(1);
    in.QueuePointer({PointerEvent::Phase::Up, -1, p});
    Frames(1);
  }
};

struct RestoreCase {
  const char* name;
  float scaleBefore;
  bool audioPausedBefore;
};
void PrintTo(const RestoreCase& c, std::ostream* os) {
  *os << c.name;
}

class AdRestoreTest : public AdScreenTest, public ::testing::WithParamInterface<RestoreCase> {};

// A game paused behind its own panel (the task list, the pause panel) stays paused after the ad.
TEST_P(AdRestoreTest, CloseGivesBackTheTimeScaleAndAudioPauseOfBefore) {
  const RestoreCase& c = GetParam();
  Loaded();
  engine->timeScale = c.scaleBefore;
  AudioListener::pause = c.audioPausedBefore;
  float seen = -1;
  ads().onInterstitialAdClosedEvent.AddListener([&] { seen = engine->timeScale; });
  AdMediation::ShowInterstitialAd();
  EXPECT_FLOAT_EQ(engine->timeScale, 0);
  EXPECT_TRUE(AudioListener::pause);
  Seconds(1.1f);
  ads().card()->GetComponent<TestAdCard>()->Close();
  ASSERT_FALSE(ads().adOnScreen());
  EXPECT_FLOAT_EQ(engine->timeScale, c.scaleBefore);
  EXPECT_FLOAT_EQ(seen, c.scaleBefore);  // already back when the closed handlers run
  EXPECT_EQ(AudioListener::pause, c.audioPausedBefore);
}

INSTANTIATE_TEST_SUITE_P(Before, AdRestoreTest,
                         ::testing::Values(RestoreCase{"Running", 1, false},
                                           RestoreCase{"Paused", 0, true},
                                           RestoreCase{"SlowMotion", 0.5f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdScreenTest, TheTimeScaleIsHeldWhileTheCardIsUp) {
  Loaded();
  AdMediation::ShowInterstitialAd();
  // A scene that starts behind the card sets the time scale as it starts; the card holds it.
  engine->timeScale = 1;
  Frames(1);
  EXPECT_FLOAT_EQ(engine->timeScale, 0);
  double t = engine->time();
  Frames(30);
  EXPECT_DOUBLE_EQ(engine->time(), t);
  engine->timeScale = 0.75f;
  Seconds(1);
  ads().card()->GetComponent<TestAdCard>()->Close();
  EXPECT_FLOAT_EQ(engine->timeScale, 0.75f);  // the last thing the game asked for
}

TEST_F(AdScreenTest, KeysDoNotReachTheGameWhileTheCloseButtonStillWorks) {
  Loaded();
  auto* probe = Make("Game")->AddComponent<KeyProbe>();
  engine->service<UISystem>();
  Input& in = Input::Get();
  in.SetAxis("Vertical", 1);
  AdMediation::ShowInterstitialAd();
  Frames(1);
  EXPECT_FLOAT_EQ(probe->vertical, 0);
  in.SetButtonDown("Pause");  // Esc over the ad
  in.SetButtonDown("Interact");
  Frames(1);
  GameObject* close = ads().card()->Find("Close");
  Seconds(1.1f);
  Click(close);
  EXPECT_FALSE(ads().adOnScreen());
  EXPECT_FALSE(in.gameInputBlocked());
  Frames(2);
  EXPECT_EQ(probe->pauses, 0);  // dropped, not held back for later
  EXPECT_EQ(probe->interacts, 0);
  EXPECT_FLOAT_EQ(probe->vertical, 1);
  in.SetButtonDown("Pause");
  Frames(1);
  EXPECT_EQ(probe->pauses, 1);
}

TEST_F(AdScreenTest, AnUnattendedCardClosesItselfOnceItMay) {
  ads().unattended = true;
  Loaded(2);
  int closed = 0;
  ads().onInterstitialAdClosedEvent.AddListener([&] { ++closed; });
  AdMediation::ShowInterstitialAd();
  Seconds(1.9f);
  EXPECT_TRUE(ads().adOnScreen());
  Seconds(0.2f);
  EXPECT_FALSE(ads().adOnScreen());
  EXPECT_EQ(closed, 1);
  EXPECT_FLOAT_EQ(engine->timeScale, 1);
}

// ---- placements ----

class PlacementTest : public AdScreenTest {
 protected:
  InterstitialAdControl* Place(InterstitialAdControl::Trigger trigger, float interval) {
    GameObject* o = Make("Placement");
    if (trigger == InterstitialAdControl::Trigger::Button) o->AddComponent<Button>();
    auto* c = o->AddComponent<InterstitialAdControl>();
    c->trigger = trigger;
    c->interval = interval;
    c->onAdShown.AddListener([this] { ++shown; });
    c->onAdClosed.AddListener([this] { ++closed; });
    c->onAdNotReady.AddListener([this] { ++notReady; });
    return c;
  }
  void CloseCard() {
    ASSERT_TRUE(ads().adOnScreen());
    ads().CloseAd();
  }
  int shown = 0, closed = 0, notReady = 0;
};

TEST_F(PlacementTest, ButtonShowsOneWhenLoadedAndSaysSoWhenNot) {
  ads().settings.interstitial = {0.5f, 1, 1};
  auto* c = Place(InterstitialAdControl::Trigger::Button, 0);
  Frames(1);  // starts: asks for an interstitial
  c->GetComponent<Button>()->Press();
  EXPECT_EQ(notReady, 1);
  EXPECT_TRUE(log->Contains("ads: interstitial not ready yet"));
  EXPECT_FALSE(ads().adOnScreen());
  Seconds(0.6f);
  c->GetComponent<Button>()->Press();
  EXPECT_EQ(shown, 1);
  CloseCard();
  EXPECT_EQ(closed, 1);
  // An interstitial shown by someone else is not this placement's.
  Seconds(0.6f);
  AdMediation::ShowInterstitialAd();
  CloseCard();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Errors(), 0);
}

TEST_F(PlacementTest, TimerCountsPlayTimeOnly) {
  Loaded();
  Place(InterstitialAdControl::Trigger::Timer, 5);
  Seconds(4.9f);
  EXPECT_EQ(shown, 0);
  engine->timeScale = 0;  // paused: no play time passes
  Seconds(10);
  EXPECT_EQ(shown, 0);
  engine->timeScale = 1;
  Seconds(0.2f);
  EXPECT_EQ(shown, 1);
  Seconds(3);  // the ad's own time is not play time
  CloseCard();
  Seconds(4.9f);
  EXPECT_EQ(shown, 1);
  Seconds(0.2f);
  EXPECT_EQ(shown, 2);
}

TEST_F(PlacementTest, BreaksAtMostOncePerInterval) {
  Loaded();
  ads().settings.autoLoad = false;  // one ad in all
  auto* c = Place(InterstitialAdControl::Trigger::Breaks, 10);
  Seconds(5);
  c->Break();
  EXPECT_EQ(shown, 0);
  Seconds(5.1f);
  c->Break();
  EXPECT_EQ(shown, 1);
  CloseCard();
  c->Break();  // too soon after the last
  EXPECT_EQ(notReady, 0);
  Seconds(10.1f);
  c->Break();  // due, but nothing is loaded
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(notReady, 1);
  EXPECT_FALSE(ads().adOnScreen());
}

TEST_F(PlacementTest, SceneDataNamesTheTrigger) {
  LoadError err;
  auto ok = JsonDocument::Parse(
      R"({ "name": "P", "components": [ { "type": "InterstitialAdControl", "trigger": "Timer",
           "interval": 30 } ] })",
      "placement.json", &err);
  ASSERT_TRUE(ok && engine->scenes().Instantiate(*ok, &err)) << err.ToString();
  auto* c = engine->Find("P")->GetComponent<InterstitialAdControl>();
  EXPECT_EQ(c->trigger, InterstitialAdControl::Trigger::Timer);
  EXPECT_FLOAT_EQ(c->interval, 30);
  auto bad = JsonDocument::Parse(
      R"({ "name": "Q", "components": [ { "type": "InterstitialAdControl", "trigger": "Timers" } ] })",
      "placement.json", &err);
  ASSERT_TRUE(bad);
  EXPECT_FALSE(engine->scenes().Instantiate(*bad, &err));
  EXPECT_NE(err.ToString().find("trigger: expected one of Button, Timer, Breaks"),
            std::string::npos)
      << err.ToString();
}

}  // namespace
}  // namespace wh::test
