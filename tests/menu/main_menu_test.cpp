// The main menu scene: what it offers on a first launch and with a saved game, every panel
// button, the two starts and what they store, the settings, coins for a video, and a stored scene
// name that names no scene.
#include "menu/menu_fixture.h"
#include "platform/core/scene.h"
#include "platform/ui/text.h"
#include "services/analytics_service.h"
#include "settings/settings_panel.h"

namespace wh::test {
namespace {

struct SavedCase {
  int hasSaveGame;  // -1: never written
  bool offered;
};

class ContinueTest : public MenuTest, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(ContinueTest, ContinueIsOfferedOnlyForASavedGame) {
  if (GetParam().hasSaveGame >= 0) engine->prefs().SetInt("HasSaveGame", GetParam().hasSaveGame);
  Open();
  EXPECT_EQ(ButtonAt(kContinue)->interactable, GetParam().offered);
  // A continue that is not offered looks it: its label fades with the button.
  const std::string label = std::string(kContinue) + "/Label";
  if (GetParam().offered)
    EXPECT_FLOAT_EQ(DrawnAlpha(label), 1);
  else
    EXPECT_LT(DrawnAlpha(label), 0.6f);
  // A tap on a continue that is not offered starts nothing.
  Tap(kContinue);
  Seconds(2.5f);
  EXPECT_EQ(Shown("UI/Loading"), GetParam().offered);
  EXPECT_EQ(MainMenu::i, GetParam().offered ? 1 : -1);
}

INSTANTIATE_TEST_SUITE_P(Saves, ContinueTest,
                         ::testing::Values(SavedCase{-1, false}, SavedCase{0, false},
                                           SavedCase{1, true}, SavedCase{2, false}));

TEST_F(MenuTest, FirstLaunchStoresTheDefaultSettings) {
  AudioListener::volume = 0.3f;
  Open();
  EXPECT_FLOAT_EQ(engine->prefs().GetFloat("Sensitivity", -1), 50);
  EXPECT_FLOAT_EQ(engine->prefs().GetFloat("Volume", -1), 1);
  EXPECT_FLOAT_EQ(AudioListener::volume, 1);
  EXPECT_FLOAT_EQ(menu->sensitivitySlider->value, 50);
  EXPECT_FLOAT_EQ(menu->volumeSlider->value, 1);
  EXPECT_EQ(MainMenu::ref_mainmenu.get(), menu);
  EXPECT_EQ(GameController::Instance->ref_MainMenu.get(), menu);
  EXPECT_EQ(CoinsShown(), "Coins : 0");
  EXPECT_TRUE(Shown("UI/MainMenu"));
  for (const char* p :
       {"UI/Selection", "UI/Settings", "UI/DailyRewards", "UI/QuitPanel", "UI/Loading"})
    EXPECT_FALSE(Shown(p)) << p;
}

TEST_F(MenuTest, StoredSettingsAreShownAndAPauseLeftBehindDoesNotHoldTheMenu) {
  engine->prefs().SetFloat("Volume", 0.25f);
  engine->prefs().SetFloat("Sensitivity", 90);
  engine->prefs().SetInt("CoinsAmount", 1234);
  engine->timeScale = 0;
  Open();
  EXPECT_FLOAT_EQ(engine->timeScale, 1);
  EXPECT_FLOAT_EQ(AudioListener::volume, 0.25f);
  EXPECT_FLOAT_EQ(menu->volumeSlider->value, 0.25f);
  EXPECT_FLOAT_EQ(menu->sensitivitySlider->value, 90);
  EXPECT_EQ(CoinsShown(), "Coins : 1234");
}

struct PanelCase {
  const char* name;
  const char* shown;   // after the click; null: the main panel stays
  const char* opener;  // what opens the panel first, if anything
};

class PanelTest : public MenuTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelTest, EveryNameShowsItsPanelWithTheClick) {
  const PanelCase& c = GetParam();
  Open();
  if (c.opener) menu->ButtonClicked(c.opener);
  int clicks = Clicks();
  menu->ButtonClicked(c.name);
  Frames(1);
  EXPECT_EQ(Clicks(), clicks + 1);
  const char* panels[] = {"UI/MainMenu", "UI/Selection", "UI/Settings", "UI/DailyRewards",
                          "UI/QuitPanel"};
  std::string expected = c.shown ? c.shown : "UI/MainMenu";
  for (const char* p : panels) EXPECT_EQ(Shown(p), p == expected) << c.name << ": " << p;
  EXPECT_FALSE(engine->quitRequested());
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

INSTANTIATE_TEST_SUITE_P(
    Names, PanelTest,
    ::testing::Values(PanelCase{"Next", "UI/Selection", nullptr},
                      PanelCase{"SelectionBack", "UI/MainMenu", "Next"},
                      PanelCase{"Setting", "UI/Settings", nullptr},
                      PanelCase{"SettingClose", "UI/MainMenu", "Setting"},
                      PanelCase{"Dailyreward", "UI/DailyRewards", nullptr},
                      PanelCase{"dailyrewardClose", "UI/MainMenu", "Dailyreward"},
                      PanelCase{"QuitPanel", "UI/QuitPanel", nullptr},
                      PanelCase{"QuitPanelToMainMenu", "UI/MainMenu", "QuitPanel"},
                      PanelCase{"Privacy", nullptr, nullptr},
                      PanelCase{"FPSPromotion", nullptr, nullptr},
                      PanelCase{"next", nullptr, nullptr}, PanelCase{"", nullptr, nullptr}));

TEST_F(MenuTest, NextLogsThePlayButtonAndTheLinksOpenTheirPages) {
  Open();
  menu->ButtonClicked("Privacy");
  menu->ButtonClicked("FPSPromotion");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], menu->privacyPolicyUrl);
  EXPECT_NE(opened[1].find("org.wakehouse.brambleward"), std::string::npos) << opened[1];
  AnalyticsService& analytics = AnalyticsService::Get();
  analytics.Flush();  // the writer is not to store anything between the counts
  size_t before = analytics.pending();
  menu->ButtonClicked("Setting");
  EXPECT_EQ(analytics.pending(), before);
  menu->ButtonClicked("Next");
  EXPECT_EQ(analytics.pending(), before + 1);
}

struct StartCase {
  int state;
  int loadGame;
  int objective;       // "ObjectiveNumber" afterwards (7 before)
  const char* wife;    // "WifeCutsceneTrigger" afterwards ("false" before)
  const char* hammer;  // "HammerPicked" afterwards ("true" before)
};

class StartTest : public MenuTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, StoresTheChoiceAfterTwoSecondsThenTheLoadingScreenOpensTheHouse) {
  const StartCase& c = GetParam();
  PreferencesStore& p = engine->prefs();
  p.SetInt("HasSaveGame", 1);
  p.SetInt("ObjectiveNumber", 7);
  p.SetString("WifeCutsceneTrigger", "false");
  p.SetString("HammerPicked", "true");
  p.SetString("TutorialPlayed", "true");
  p.SetInt("CoinsAmount", 40);
  FakeHouse();
  Open();
  int clicks = Clicks();
  Tap(c.state == 1 ? kContinue : "UI/MainMenu/Panel/NewGame");
  if (c.state == 0) {
    Tap("UI/Selection/Bottom/Play");
    Tap("UI/Difficulty/Frame/Normal");
  }
  EXPECT_EQ(Clicks(), clicks + (c.state == 1 ? 1 : 3));  // new game: look, then difficulty
  EXPECT_EQ(MainMenu::i, c.state);
  Seconds(1.9f);
  EXPECT_FALSE(Shown("UI/Loading"));
  EXPECT_EQ(p.GetString("SceneName", ""), "");
  EXPECT_EQ(p.GetInt("LoadGame", -1), -1);
  Seconds(0.2f);
  ASSERT_TRUE(Shown("UI/Loading"));
  EXPECT_EQ(p.GetString("SceneName", ""), "House");
  EXPECT_EQ(p.GetInt("LoadGame", -1), c.loadGame);
  EXPECT_EQ(p.GetInt("ObjectiveNumber", -1), c.objective);
  EXPECT_EQ(p.GetString("WifeCutsceneTrigger", ""), c.wife);
  EXPECT_EQ(p.GetString("HammerPicked", ""), c.hammer);
  // A new game leaves what outlives games alone.
  EXPECT_EQ(p.GetString("TutorialPlayed", ""), "true");
  EXPECT_EQ(p.GetInt("CoinsAmount", -1), 40);
  // A second later the loader opens the stored scene; the choice outlives the menu.
  Seconds(1.2f);
  EXPECT_EQ(engine->activeScene().name(), "House");
  EXPECT_EQ(houses, 1);
  EXPECT_EQ(MainMenu::i, c.state);
  EXPECT_FALSE(engine->quitRequested());
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

INSTANTIATE_TEST_SUITE_P(Choices, StartTest,
                         ::testing::Values(StartCase{0, 0, 0, "true", "false"},
                                           StartCase{1, 1, 7, "false", "true"}));

TEST_F(MenuTest, ContinueTwiceWithinTwoSecondsRunsTwoSequencesToTheSameEnd) {
  engine->prefs().SetInt("HasSaveGame", 1);
  FakeHouse();
  Open();
  menu->StartGame(1);
  Seconds(0.5f);
  menu->StartGame(1);
  EXPECT_EQ(menu->runningSequences(), 2);
  Seconds(1.6f);  // the first has shown the loading screen
  EXPECT_TRUE(Shown("UI/Loading"));
  EXPECT_EQ(engine->prefs().GetInt("LoadGame", -1), 1);
  Seconds(0.5f);  // the second stores the same and shows the same screen
  EXPECT_EQ(engine->prefs().GetString("SceneName", ""), "House");
  EXPECT_TRUE(Shown("UI/Loading"));
  Seconds(1.5f);
  EXPECT_EQ(houses, 1);
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

TEST_F(MenuTest, OtherStartValuesOnlyClick) {
  Open();
  int clicks = Clicks();
  menu->StartGame(2);
  menu->StartGame(-1);
  Seconds(2.5f);
  EXPECT_EQ(Clicks(), clicks + 2);
  EXPECT_FALSE(Shown("UI/Loading"));
  EXPECT_FALSE(engine->prefs().HasKey("SceneName"));
  EXPECT_EQ(MainMenu::i, -1);
}

TEST_F(MenuTest, ConfigureStoresBothSlidersAndSetsTheVolume) {
  Open();
  Tap("UI/MainMenu/Panel/Setting");
  ASSERT_TRUE(Shown("UI/Settings"));
  menu->volumeSlider->value = 0.4f;
  menu->sensitivitySlider->value = 120;
  EXPECT_FLOAT_EQ(engine->prefs().GetFloat("Volume", -1), 1);  // nothing kept before Apply
  int clicks = Clicks();
  Tap("UI/Settings/Frame/Apply");
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_FLOAT_EQ(engine->prefs().GetFloat("Volume", -1), 0.4f);
  EXPECT_FLOAT_EQ(engine->prefs().GetFloat("Sensitivity", -1), 120);
  EXPECT_FLOAT_EQ(AudioListener::volume, 0.4f);
  Tap("UI/Settings/Frame/Close");
  EXPECT_TRUE(Shown("UI/MainMenu"));
}

TEST_F(MenuTest, ShowAdAddsTenThousandCoins) {
  engine->prefs().SetInt("CoinsAmount", 250);
  Open();
  menu->ShowAd();
  EXPECT_EQ(engine->prefs().GetInt("CoinsAmount", -1), 10250);
  EXPECT_EQ(CoinsShown(), "Coins : 10250");
  // A balance at the store's limit stays there rather than turning negative.
  engine->prefs().SetInt("CoinsAmount", std::numeric_limits<int>::max() - 5);
  menu->ShowAd();
  EXPECT_EQ(engine->prefs().GetInt("CoinsAmount", -1), std::numeric_limits<int>::max());
}

// The top bar's button as a player uses it: the test video plays its countdown and closes itself
// (nobody is there to close it), and the reward reaches the menu once.
TEST_F(MenuTest, TheVideoButtonPaysForAWatchedVideo) {
  engine->service<AdMediation>().unattended = true;
  Open();
  Seconds(AdSettings{}.rewarded.loadDelay + 0.5f);
  ASSERT_TRUE(engine->service<AdMediation>().IsRewardedVideoLoaded());
  Tap("UI/MainMenu/Panel/WatchVideo");
  Seconds(AdSettings{}.rewarded.countdown + 2);
  EXPECT_EQ(engine->prefs().GetInt("CoinsAmount", -1), 10000);
  EXPECT_EQ(CoinsShown(), "Coins : 10000");
}

TEST_F(MenuTest, QuitAsksFirstAndEndsTheRunAfterTheClick) {
  Open();
  Tap("UI/MainMenu/Panel/Quit");
  ASSERT_TRUE(Shown("UI/QuitPanel"));
  EXPECT_FALSE(engine->quitRequested());
  Tap("UI/QuitPanel/Frame/Stay");
  EXPECT_TRUE(Shown("UI/MainMenu"));
  Tap("UI/MainMenu/Panel/Quit");
  int clicks = Clicks();
  Tap("UI/QuitPanel/Frame/Quit");
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_TRUE(engine->quitRequested());
  EXPECT_EQ(engine->exitCode(), 0);
}

struct BrokenCase {
  const char* scene;  // the stored "SceneName"
};

class BrokenSceneTest : public MenuTest, public ::testing::WithParamInterface<BrokenCase> {};

// A stored name that names no scene: the loading screen says so and leads back to the menu.
TEST_P(BrokenSceneTest, TheLoadingScreenOffersTheWayBack) {
  Open();
  menu->levelSceneName = GetParam().scene;
  menu->StartGame(1);
  Seconds(2 + 1.5f);
  EXPECT_FALSE(engine->quitRequested());
  EXPECT_EQ(engine->activeScene().name(), "MainMenu");
  ASSERT_TRUE(Shown("UI/Loading/Failed"));
  int warnings = 0;
  for (auto& l : log->lines)
    if (l.text.find("loading screen:") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(Errors(), 0) << ErrorText();
  Tap("UI/Loading/Failed/Back");
  Frames(1);
  EXPECT_EQ(engine->activeScene().name(), "MainMenu");
  EXPECT_FALSE(Shown("UI/Loading"));
  EXPECT_TRUE(Shown("UI/MainMenu"));
}

INSTANTIATE_TEST_SUITE_P(Names, BrokenSceneTest,
                         ::testing::Values(BrokenCase{""}, BrokenCase{"NoSuchScene"},
                                           BrokenCase{"../etc/passwd"}));

// A new game asks for the difficulty after the look: the choice is stored, then the game starts.
TEST_F(MenuTest, NewGameStoresTheChosenDifficultyThenStarts) {
  FakeHouse();
  Open();
  Tap("UI/MainMenu/Panel/NewGame");
  Tap("UI/Selection/Bottom/Play");
  ASSERT_TRUE(Obj("UI/Difficulty")->activeSelf());
  EXPECT_EQ(houses, 0);
  Tap("UI/Difficulty/Frame/Gentle");
  EXPECT_EQ(engine->prefs().GetInt("Difficulty", -1), 1);
  for (int i = 0; i < 60 * 6 && houses == 0; ++i) engine->Frame();
  EXPECT_EQ(houses, 1);
}

// The menu's own settings open the game's whole settings panel; what is changed there is what the
// menu's sliders show when it closes, so that Apply here does not store older values.
TEST_F(MenuTest, AllSettingsOpensTheWholePanelAndItsChangesReachTheMenusSliders) {
  Open();
  menu->ButtonClicked("Setting");
  ButtonAt("UI/Settings/Frame/AllSettings")->Press();
  Frames(1);
  GameObject* all = Obj("UI/AllSettings");
  ASSERT_TRUE(all->activeSelf());
  auto* panel = all->GetComponent<SettingsPanel>();
  ASSERT_TRUE(panel);
  engine->prefs().SetFloat("Volume", 0.25f);
  engine->prefs().SetFloat("Sensitivity", 80);
  panel->Close();
  Frames(1);
  EXPECT_FALSE(all->activeSelf());
  EXPECT_FLOAT_EQ(Obj("UI/Settings/Frame/Volume")->GetComponent<Slider>()->value, 0.25f);
  EXPECT_FLOAT_EQ(Obj("UI/Settings/Frame/Sensitivity")->GetComponent<Slider>()->value, 80);
}

}  // namespace
}  // namespace wh::test
