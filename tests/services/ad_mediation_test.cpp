/*
 * Exercises the test ad service and the components built on it, from the settings file to the
 * cards on screen. Tests mostly put their settings straight into the service and then step time:
 * an ad loads after its delay, succeeds or fails by its fill rate, and a full-screen one holds the
 * game until it is closed. Listeners count the events by capturing the test's local variables, so
 * those on objects that outlive the test body are removed at its end. The audio pause flag is
 * static and is reset around each test.
 */
#include "services/ad_mediation.h"

#include <fstream>

#include "platform/audio/audio_listener.h"
#include "platform/core/preferences_store.h"
#include "platform/core/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "services/ads_initializer.h"
#include "services/banner_ad_control.h"
#include "services/native_ad_control.h"
#include "services/native_ad_handler.h"
#include "services/rewarded_video_button.h"
#include "services/test_ad_card.h"
#include "support/engine_fixture.h"
#include "support/hostile_json.h"

namespace wh::test {
namespace {

class AdsTest : public EngineTest {
 protected:
  // The pause flag belongs to the class, not to the engine, so an ad left open by one test would
  // otherwise keep the sound paused in the next.
  AdsTest() { AudioListener::pause = false; }
  ~AdsTest() override { AudioListener::pause = false; }
  AdMediation& ads() { return engine->service<AdMediation>(); }
  void WriteSettings(const std::string& text) { std::ofstream(data.path() + "/ads.json") << text; }
};

// A missing file is normal and gives the defaults without an error. A partial file changes what it
// names and leaves the rest: "rewarded" sets its countdown here, and its load delay stays at the
// default.
TEST_F(AdsTest, SettingsFileOrDefaults) {
  AdSettings defaults;
  AdSettings missing = LoadAdSettings(data.path() + "/ads.json");
  EXPECT_EQ(missing.interstitial.loadDelay, defaults.interstitial.loadDelay);
  EXPECT_EQ(Errors(), 0);

  WriteSettings(R"({ // test ads
    "interstitial": { "loadDelay": 0.5, "fillRate": 0.25, "countdown": 4 },
    "rewarded": { "countdown": 7 }, "autoClose": 2 })");
  AdSettings s = LoadAdSettings(data.path() + "/ads.json");
  EXPECT_FLOAT_EQ(s.interstitial.loadDelay, 0.5f);
  EXPECT_FLOAT_EQ(s.interstitial.fillRate, 0.25f);
  EXPECT_FLOAT_EQ(s.rewarded.countdown, 7);
  EXPECT_FLOAT_EQ(s.rewarded.loadDelay, defaults.rewarded.loadDelay);
  EXPECT_FLOAT_EQ(s.autoClose, 2);

  // Three ways to be wrong: cut-off text, a word where a number belongs, and a list at the top
  // level. Each must log exactly one error and yield the defaults.
  for (const char* bad :
       {"{ \"interstitial\": ", R"({ "interstitial": { "fillRate": "all" } })", R"([1, 2])"}) {
    WriteSettings(bad);
    int before = Errors();
    AdSettings d = LoadAdSettings(data.path() + "/ads.json");
    EXPECT_EQ(Errors(), before + 1) << bad;
    EXPECT_FLOAT_EQ(d.interstitial.fillRate, defaults.interstitial.fillRate) << bad;
  }
  EXPECT_TRUE(log->Contains("ads.json:1"));
}

TEST_F(AdsTest, HostileSettingsFallBackToTheDefaultsWithTheFileAndLine) {
  AdSettings defaults;
  std::string path = data.path() + "/ads.json";
  for (const HostileJson& h : HostileJsonTexts()) {
    // The reward amount is valid and comes before the bad part, yet it must not survive: one fault
    // rejects the whole file rather than the part after it.
    WriteSettings("{ \"rewardAmount\": 7, \"junk\": " + h.text + " }");
    int before = Errors();
    AdSettings s = LoadAdSettings(path);
    EXPECT_EQ(s.rewardAmount, defaults.rewardAmount) << h.name;
    EXPECT_EQ(Errors(), before + 1) << h.name;
    EXPECT_TRUE(log->Contains(path + ":" + std::to_string(h.line) + ": ")) << h.name;
    EXPECT_TRUE(log->Contains(h.message)) << h.name;
  }
  // This is 2 to the power 32, which would wrap to 0 if cut to 32 bits. It must be reported as an
  // error on its own line, the second.
  WriteSettings("{\n \"rewardAmount\": 4294967296 }");
  EXPECT_EQ(LoadAdSettings(path).rewardAmount, defaults.rewardAmount);
  EXPECT_TRUE(log->Contains("ads.json:2: rewardAmount: expected an integer"));
  // Opening a fifo can block with no writer, and /dev/zero never ends. Both must be refused by
  // file type before any reading starts.
  for (const std::string& special :
       {MakeFifo(data.path(), "fifo.json"), std::string("/dev/zero")}) {
    EXPECT_EQ(LoadAdSettings(special).rewardAmount, defaults.rewardAmount);
    EXPECT_TRUE(log->Contains(special + ": cannot read the file: not a regular file"));
  }
}

TEST_F(AdsTest, InterstitialLoadsAfterItsDelay) {
  // The three values are the load delay in seconds, the fill rate and the countdown. With a fill
  // rate of 1 the load succeeds, so the delay is all that this test measures.
  ads().settings.interstitial = {1, 1, 3};
  int loaded = 0;
  ads().onInterstitialAdLoadedEvent.AddListener([&] { ++loaded; });
  ads().Initialize();
  Seconds(0.9f);
  EXPECT_FALSE(AdMediation::IsInterstitialAdLoaded());
  Seconds(0.2f);
  EXPECT_TRUE(AdMediation::IsInterstitialAdLoaded());
  EXPECT_EQ(loaded, 1);
}

TEST_F(AdsTest, NoFillRaisesAnErrorAndAsksAgain) {
  // A fill rate of 0 makes the request fail until the test raises it.
  ads().settings.interstitial = {1, 0, 3};
  ads().settings.retryDelay = 5;
  int failed = 0;
  ads().onInterstitialAdLoadFailedEvent.AddListener([&] { ++failed; });
  ads().Initialize();
  Seconds(1.1f);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(ads().lastError(), "no fill");
  // The first failure comes at 1 second and the second must arrive by 6.1, so a retry waits the 5
  // seconds without adding the load delay again.
  Seconds(5);
  EXPECT_EQ(failed, 2);
  // Changed while the service runs: the next attempt uses the new rate without another Initialize.
  ads().settings.interstitial.fillRate = 1;
  Seconds(5);
  EXPECT_TRUE(AdMediation::IsInterstitialAdLoaded());
  ads().ShowInterstitialAd();
  EXPECT_TRUE(ads().adOnScreen());
  EXPECT_EQ(Errors(), 0);
}

TEST_F(AdsTest, InterstitialPausesTheGameAndResumesBeforeClosedHandlers) {
  ads().settings.interstitial = {0, 1, 3};
  ads().Initialize();
  Frames(1);
  ASSERT_TRUE(AdMediation::IsInterstitialAdLoaded());
  int opened = 0, closedA = 0, closedB = 0;
  // Both start at values the closed handler should not record, so the later checks fail if it
  // never runs.
  float scaleSeen = -1;
  bool pausedSeen = true;
  ads().onInterstitialAdOpenedEvent.AddListener([&] { ++opened; });
  // Handlers of the closed event may start game actions, so time and sound must be running again
  // by the time they are called. The returned token is kept to remove this one later.
  auto a = ads().onInterstitialAdClosedEvent.AddListener([&] {
    ++closedA;
    scaleSeen = engine->timeScale;
    pausedSeen = AudioListener::pause;
  });
  ads().onInterstitialAdClosedEvent.AddListener([&] { ++closedB; });

  AdMediation::ShowInterstitialAd();
  EXPECT_EQ(opened, 1);
  // Showing an ad uses it up; a second show needs another load.
  EXPECT_FALSE(AdMediation::IsInterstitialAdLoaded());
  EXPECT_FLOAT_EQ(engine->timeScale, 0);
  EXPECT_TRUE(AudioListener::pause);
  GameObject* card = ads().card();
  ASSERT_NE(card, nullptr);
  Button* close = card->Find("Close")->GetComponent<Button>();
  Frames(60);  // during the countdown the close button is not offered
  EXPECT_FALSE(close->interactable);
  EXPECT_EQ(card->Find("Countdown")->GetComponent<Text>()->text, "Close in 2");
  // Asking the card itself to close during the countdown must do nothing, so the wait cannot be
  // skipped by going around the button.
  card->GetComponent<TestAdCard>()->Close();
  EXPECT_TRUE(ads().adOnScreen());
  Seconds(2.1f);  // real time: the card counts while the game is held
  EXPECT_TRUE(close->interactable);
  close->Press();
  Frames(1);
  EXPECT_FALSE(ads().adOnScreen());
  EXPECT_EQ(closedA, 1);
  EXPECT_EQ(closedB, 1);
  EXPECT_FLOAT_EQ(scaleSeen, 1);
  EXPECT_FALSE(pausedSeen);
  EXPECT_EQ(engine->Find("TestAd"), nullptr);

  // Removed handlers are not called again; the next ad is loaded by itself.
  ads().onInterstitialAdClosedEvent.RemoveListener(a);
  Frames(1);
  // With a load delay of 0 the replacement is ready after one frame. Closing it raises only the
  // second counter, because the first handler has been removed.
  ASSERT_TRUE(AdMediation::IsInterstitialAdLoaded());
  AdMediation::ShowInterstitialAd();
  ads().CloseAd();  // not yet offered, but the service may close it (tools, scenarios)
  EXPECT_EQ(closedA, 1);
  EXPECT_EQ(closedB, 2);
}

// Without a loaded ad the call must leave the game running: a pause with no card would leave
// nothing to close.
TEST_F(AdsTest, ShowingWithoutALoadedAdDoesNothing) {
  int opened = 0;
  ads().onInterstitialAdOpenedEvent.AddListener([&] { ++opened; });
  AdMediation::ShowInterstitialAd();
  EXPECT_EQ(opened, 0);
  EXPECT_FALSE(ads().adOnScreen());
  EXPECT_FLOAT_EQ(engine->timeScale, 1);
}

// The card must not go away with the old scene, since the game is held until the card is closed.
TEST_F(AdsTest, CardSurvivesASceneLoad) {
  ads().settings.interstitial = {0, 1, 1};
  ads().Initialize();
  Frames(1);
  AdMediation::ShowInterstitialAd();
  engine->scenes().RegisterBuilder("Next", [](Engine& e) { e.CreateObject("Room"); });
  engine->scenes().LoadScene("Next");
  Frames(2);
  EXPECT_NE(engine->Find("TestAd"), nullptr);
  EXPECT_TRUE(ads().adOnScreen());
}

struct RewardCase {
  float watched;  // real seconds before closing
  int rewards;
};

class RewardedTest : public AdsTest, public ::testing::WithParamInterface<RewardCase> {};

// The video lasts 5 seconds. Closing after 5.1 earns one reward and closing after 2 earns none,
// but both raise the closed event. Unlike the interstitial, this card may be closed early.
TEST_P(RewardedTest, ButtonShowsAVideoAndRewardsOnlyAFullWatch) {
  const RewardCase& c = GetParam();
  ads().settings.rewarded = {0.5f, 1, 5};
  // Leaves the button's own request as the source of the video, so the load at half a second is
  // the button's doing.
  ads().settings.autoLoad = false;
  GameObject* o = Make("HintButton");
  auto* button = o->AddComponent<Button>();
  auto* rv = o->AddComponent<RewardedVideoButton>();
  int opened = 0, closed = 0, rewards = 0, serviceRewards = 0;
  rv->onAdOpened.AddListener([&] { ++opened; });
  rv->onAdClosed.AddListener([&] { ++closed; });
  // The reward must arrive after the game has resumed, as the time scale inside the handler shows.
  rv->onRewardReceived.AddListener([&] {
    ++rewards;
    EXPECT_FLOAT_EQ(engine->timeScale, 1);
  });
  ads().onRewardReceivedEvent.AddListener([&] { ++serviceRewards; });
  Frames(1);        // starts and requests a video
  button->Press();  // not loaded yet: only a log line
  Frames(1);
  EXPECT_TRUE(log->Contains("rewarded video not ready"));
  EXPECT_FALSE(ads().adOnScreen());
  Seconds(0.6f);
  ASSERT_TRUE(ads().IsRewardedVideoLoaded());
  button->Press();
  Frames(1);
  ASSERT_TRUE(ads().adOnScreen());
  EXPECT_EQ(opened, 1);
  EXPECT_FLOAT_EQ(engine->timeScale, 0);
  Seconds(c.watched);
  ads().card()->GetComponent<TestAdCard>()->Close();
  EXPECT_FALSE(ads().adOnScreen());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(rewards, c.rewards);
  // The service and the button each raise a reward event, and the two must agree.
  EXPECT_EQ(serviceRewards, c.rewards);
}

INSTANTIATE_TEST_SUITE_P(Watch, RewardedTest,
                         ::testing::Values(RewardCase{5.1f, 1}, RewardCase{2.f, 0}));

TEST_F(AdsTest, InitializerIsKeptAcrossLoadsAndASecondCopyRemovesItself) {
  GameObject* first = Make("Ads");
  first->AddComponent<AdsInitializer>();
  // No frame has passed yet: adding the component to an active object starts the service at once.
  EXPECT_TRUE(ads().initialized());
  engine->scenes().RegisterBuilder(
      "Again", [](Engine& e) { e.CreateObject("Ads2")->AddComponent<AdsInitializer>(); });
  // The new scene brings its own initializer. After two frames the newcomer must be gone, with the
  // static instance still pointing at the first.
  engine->scenes().LoadScene("Again");
  Frames(2);
  EXPECT_NE(engine->Find("Ads"), nullptr);
  EXPECT_EQ(engine->Find("Ads2"), nullptr);
  EXPECT_EQ(AdsInitializer::instance->gameObject(), first);
}

// The ads are shown through the service, not the initializer, which must relay their events all
// the same.
TEST_F(AdsTest, InitializerRaisesTheFullScreenEventsOfEveryShowerOnce) {
  ads().settings.interstitial = {0, 1, 1};
  GameObject* first = Make("Ads");
  auto* init = first->AddComponent<AdsInitializer>();
  int opened = 0, closed = 0;
  init->onInterstitialOpened.AddListener([&] { ++opened; });
  init->onInterstitialClosed.AddListener([&] { ++closed; });
  Frames(1);
  AdMediation::ShowInterstitialAd();  // as the game's death sequence does
  ads().CloseAd();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);
  // A later scene's copy removes itself and relays nothing of its own.
  engine->scenes().RegisterBuilder(
      "Again", [](Engine& e) { e.CreateObject("Ads2")->AddComponent<AdsInitializer>(); });
  engine->scenes().LoadScene("Again");
  Frames(2);
  AdMediation::ShowInterstitialAd();
  ads().CloseAd();
  // One more than before, not two: the second copy must not have left a relay behind that doubles
  // the events.
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(closed, 2);
  // The initializer survives scene loads and outlives this function, so handlers that refer to its
  // local counters must go first.
  init->onInterstitialOpened.RemoveAllListeners();
  init->onInterstitialClosed.RemoveAllListeners();
}

TEST_F(AdsTest, PrivacyDialogWaitsForAcceptance) {
  GameObject* o = Make("Ads");
  // Inactive while the component is added, so the dialog flag is set before the initializer wakes.
  // On an active object the service would start before the flag was set.
  o->SetActive(false);
  auto* init = o->AddComponent<AdsInitializer>();
  init->enablePrivacyDialog = true;
  o->SetActive(true);
  EXPECT_FALSE(ads().initialized());
  GameObject* accept = engine->Find("Ads/AdsPrivacyDialog/Accept");
  ASSERT_NE(accept, nullptr);
  accept->GetComponent<Button>()->Press();
  Frames(1);
  EXPECT_TRUE(ads().initialized());
  // The acceptance is stored under this key as well as acted on, and the dialog is removed.
  EXPECT_EQ(engine->prefs().GetInt("AdsPrivacyAccepted"), 1);
  EXPECT_EQ(engine->Find("Ads/AdsPrivacyDialog"), nullptr);
}

TEST_F(AdsTest, BannerAndNativeSlotsFillThemselves) {
  ads().settings.banner = {0.5f, 1, 0};
  ads().settings.native = {0.5f, 1, 0};
  GameObject* b = Make("Banner");
  auto* banner = b->AddComponent<BannerAdControl>();
  int shown = 0, hidden = 0;
  banner->onAdShown.AddListener([&] { ++shown; });
  banner->onAdHidden.AddListener([&] { ++hidden; });
  GameObject* n = Make("NativeSlot");
  auto* native = n->AddComponent<NativeAdControl>();
  // Nothing here asks for the ads: the two controls request them on their own, and 0.6 seconds
  // covers the delay of 0.5.
  Seconds(0.6f);
  ASSERT_TRUE(banner->loaded());
  EXPECT_EQ(shown, 1);
  ASSERT_NE(banner->banner(), nullptr);
  EXPECT_TRUE(banner->banner()->activeInHierarchy());
  // A strip of its size at the bottom middle; the rest of the screen stays the game's.
  UISystem::SetScreenSize(1280, 720);
  GameObject* stripObject = banner->banner()->Find("Strip");
  ASSERT_NE(stripObject, nullptr);
  Rect strip = stripObject->GetComponent<RectTransform>()->screenRect();
  // Centred: (1280 - 320) / 2 = 480. The strip is 50 high from the bottom edge, so the point at
  // height 25 hits it and the middle of the screen does not.
  EXPECT_EQ(strip, (Rect{480, 0, 320, 50}));
  EXPECT_EQ(UISystem::Get().Raycast({640, 360}), nullptr);
  EXPECT_NE(UISystem::Get().Raycast({640, 25}), nullptr);
  banner->SetEnabled(false);
  EXPECT_EQ(hidden, 1);
  EXPECT_FALSE(banner->banner()->activeSelf());
  // The loaded banner is kept while hidden, so enabling the control shows it at once, with no new
  // wait.
  banner->SetEnabled(true);
  EXPECT_EQ(shown, 2);

  ASSERT_TRUE(native->loaded());
  int clicks = 0;
  native->onAdClicked.AddListener([&] { ++clicks; });
  engine->Find("NativeSlot/TestNativeAd/Action")->GetComponent<Button>()->Press();
  Frames(1);
  EXPECT_EQ(clicks, 1);
  // The counters end with the test; the slots end later, with the engine.
  banner->onAdShown.RemoveAllListeners();
  banner->onAdHidden.RemoveAllListeners();
  native->onAdClicked.RemoveAllListeners();
}

TEST_F(AdsTest, NativeHandlerShowsOneSlot) {
  GameObject* h = Make("Natives");
  auto* handler = h->AddComponent<NativeAdHandler>();
  for (int i = 0; i < 3; ++i) handler->nativeAdsList.emplace_back(Make("Slot" + std::to_string(i)));
  Frames(1);
  EXPECT_EQ(NativeAdHandler::ref_NativeHandler.get(), handler);
  handler->HideAllNAtives();
  handler->EnableCustomNativeAd(1);
  // There are three slots, so index 7 is out of range. It must be ignored without hiding slot 1,
  // which was shown just before.
  handler->EnableCustomNativeAd(7);
  EXPECT_FALSE(engine->Find("Slot0")->activeSelf());
  EXPECT_TRUE(engine->Find("Slot1")->activeSelf());
  EXPECT_FALSE(engine->Find("Slot2")->activeSelf());
}

}  // namespace
}  // namespace wh::test
