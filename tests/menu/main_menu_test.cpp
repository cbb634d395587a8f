// The main menu scene (assets/scenes/MainMenu.scene.json): what it offers, what its buttons store
// and open, and what happens when the scene it opens cannot be loaded.
#include "menu/main_menu.h"
#include "gameplay/gameplay_fixture.h"
#include "menu/scene_loader.h"

namespace wh::test {
namespace {

class MainMenuTest : public GameplayTest {
 protected:
  void Open() {
    LoadError err;
    ASSERT_TRUE(engine->scenes().LoadNow("MainMenu", &err)) << err.ToString();
    menu = Obj("Menu")->GetComponent<MainMenu>();
    ASSERT_TRUE(menu);
    Frames(1);
  }
  Button* Continue() { return Obj("UI/MainMenu/Continue")->GetComponent<Button>(); }
  MainMenu* menu = nullptr;
};

struct SavedCase {
  int hasSaveGame;  // -1: never written
  bool offered;
};

class ContinueTest : public MainMenuTest, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(ContinueTest, ContinueIsOfferedOnlyForASavedGame) {
  if (GetParam().hasSaveGame >= 0) engine->prefs().SetInt("HasSaveGame", GetParam().hasSaveGame);
  Open();
  EXPECT_EQ(Continue()->interactable, GetParam().offered);
  // A continue that is not offered looks it: its label fades with the button.
  if (GetParam().offered)
    EXPECT_FLOAT_EQ(DrawnAlpha("UI/MainMenu/Continue/Label"), 1);
  else
    EXPECT_LT(DrawnAlpha("UI/MainMenu/Continue/Label"), 0.6f);
  // A tap on a continue that is not offered starts nothing.
  Tap("UI/MainMenu/Continue");
  Seconds(2.5f);
  EXPECT_EQ(Shown("UI/Loading"), GetParam().offered);
  EXPECT_EQ(MainMenu::i, GetParam().offered ? 1 : -1);
}

INSTANTIATE_TEST_SUITE_P(Saves, ContinueTest,
                         ::testing::Values(SavedCase{-1, false}, SavedCase{0, false},
                                           SavedCase{1, true}, SavedCase{2, false}));

TEST_F(MainMenuTest, FirstLaunchStoresTheDefaultSettings) {
  AudioListener::volume = 0.3f;
  Open();
  EXPECT_FLOAT_EQ(engine->prefs().GetFloat("Sensitivity", -1), 50);
  EXPECT_FLOAT_EQ(engine->prefs().GetFloat("Volume", -1), 1);
  EXPECT_FLOAT_EQ(AudioListener::volume, 1);
  EXPECT_EQ(MainMenu::ref_mainmenu.get(), menu);
  EXPECT_EQ(GameController::Instance->ref_MainMenu.get(), menu);
}

TEST_F(MainMenuTest, APauseLeftBehindDoesNotHoldTheMenu) {
  engine->timeScale = 0;
  Open();
  EXPECT_FLOAT_EQ(engine->timeScale, 1);
}

struct StartCase {
  const char* button;
  int choice;
  int loadGame;
  int objective;  // "ObjectiveNumber" afterwards (7 before)
};

class StartTest : public MainMenuTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, StoresTheChoiceThenTheLoadingScreenOpensTheHouse) {
  const StartCase& c = GetParam();
  engine->prefs().SetInt("HasSaveGame", 1);
  engine->prefs().SetInt("ObjectiveNumber", 7);
  engine->prefs().SetString("WifeCutsceneTrigger", "false");
  int house = 0;
  engine->scenes().RegisterBuilder("EnemyHouse", [&](Engine& e) {
    ++house;
    e.CreateObject("House");
  });
  Open();
  int clicks = Clicks();
  Tap(std::string("UI/MainMenu/") + c.button);
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(MainMenu::i, c.choice);
  Seconds(1.9f);
  EXPECT_FALSE(Shown("UI/Loading"));
  EXPECT_EQ(engine->prefs().GetString("SceneName", ""), "");
  Seconds(0.2f);
  ASSERT_TRUE(Shown("UI/Loading"));
  EXPECT_EQ(engine->prefs().GetString("SceneName", ""), "EnemyHouse");
  EXPECT_EQ(engine->prefs().GetInt("LoadGame", -1), c.loadGame);
  EXPECT_EQ(engine->prefs().GetInt("ObjectiveNumber", -1), c.objective);
  EXPECT_EQ(engine->prefs().GetString("WifeCutsceneTrigger", ""), c.choice == 0 ? "true" : "false");
  // A second later the loader opens the stored scene; the choice outlives the menu.
  Seconds(1.2f);
  EXPECT_EQ(engine->activeScene().name(), "EnemyHouse");
  EXPECT_EQ(house, 1);
  EXPECT_EQ(MainMenu::i, c.choice);
  EXPECT_FALSE(engine->quitRequested());
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

INSTANTIATE_TEST_SUITE_P(Buttons, StartTest,
                         ::testing::Values(StartCase{"NewGame", 0, 0, 0},
                                           StartCase{"Continue", 1, 1, 7}));

TEST_F(MainMenuTest, QuitEndsTheRunAfterTheClick) {
  Open();
  int clicks = Clicks();
  Tap("UI/MainMenu/Quit");
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_TRUE(engine->quitRequested());
  EXPECT_EQ(engine->exitCode(), 0);
}

struct BrokenCase {
  const char* scene;  // what the menu's start asks the loader for
  const char* said;   // in the error line
};

class BrokenSceneTest : public MainMenuTest, public ::testing::WithParamInterface<BrokenCase> {};

// The loading screen must not sit there for ever: the run ends with the reason in the log.
TEST_P(BrokenSceneTest, ASceneThatCannotBeLoadedEndsTheRun) {
  Open();
  menu->levelSceneName = GetParam().scene;
  Tap("UI/MainMenu/NewGame");
  for (int i = 0; i < 60 * 5 && !engine->quitRequested(); ++i) engine->Frame();
  ASSERT_TRUE(engine->quitRequested());
  EXPECT_EQ(engine->exitCode(), SceneManager::kSceneLoadFailedExitCode);
  EXPECT_TRUE(log->Contains(GetParam().said)) << ErrorText();
  EXPECT_NE(ErrorText().find("the game cannot go on"), std::string::npos) << ErrorText();
}

INSTANTIATE_TEST_SUITE_P(Scenes, BrokenSceneTest,
                         ::testing::Values(BrokenCase{"NoSuchScene", "NoSuchScene.scene.json"},
                                           BrokenCase{"", "not a scene name"},
                                           BrokenCase{"../etc/passwd", "not a scene name"}));

}  // namespace
}  // namespace wh::test
