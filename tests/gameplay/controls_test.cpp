/*
 * Checks the gameplay controller by calling its operations in a loaded level and reading the
 * results from scene objects, preferences, sounds and the log. The fixture supplies the engine,
 * controller, player and enemy that the tests share. Visible changes are often checked right after
 * the call, but click counts only after a frame has run. The last test plays to two endings and
 * reads the stored analytics back as text.
 */
#include <sstream>
#include "gameplay_fixture.h"

#include "platform/ui/slider.h"
#include "services/analytics_service.h"

namespace wh::test {
namespace {

class ControlsTest : public GameplayTest {
 protected:
  void SetUp() override {
    // A menu of one object is enough for the exit tests to see the active scene change. It must be
    // registered before an exit asks for the scene by name.
    engine->scenes().RegisterBuilder("MainMenu", [](Engine& e) { e.CreateObject("Menu"); });
    Load("true", 0);
    Frames(1);
  }
};

// What one argument of the exit must lead to. 0 and 1 are stored as they are and load the menu; 2
// stores nothing and leaves the level running, though it still clicks.
struct ExitCase {
  int saveGame;
  int hasSaveGame;  // -1: not written
  bool loadsMenu;
};

class MainMenuExitTest : public ControlsTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(MainMenuExitTest, StoresTheSaveFlagAndLoadsTheMenu) {
  const ExitCase& c = GetParam();
  int clicks = Clicks();
  gc->MainMenuExit(c.saveGame);
  Frames(1);
  EXPECT_EQ(Clicks(), clicks + 1);
  // The default of -1 tells a missing key from a stored 0, which a default of 0 would hide.
  EXPECT_EQ(engine->prefs().GetInt("HasSaveGame", -1), c.hasSaveGame);
  EXPECT_EQ(engine->prefs().GetString("SceneName", ""), c.loadsMenu ? "MainMenu" : "");
  EXPECT_EQ(engine->activeScene().name(), c.loadsMenu ? "MainMenu" : "WakeUpLoop");
}

INSTANTIATE_TEST_SUITE_P(Exits, MainMenuExitTest,
                         ::testing::Values(ExitCase{0, 0, true}, ExitCase{1, 1, true},
                                           ExitCase{2, -1, false}));

struct BloodCase {
  int state;
  const char* playing;  // clip playing on the blood overlay afterwards; "" none
};

class ScreenBloodTest : public ControlsTest, public ::testing::WithParamInterface<BloodCase> {};

TEST_P(ScreenBloodTest, PlaysTheOverlayClips) {
  const BloodCase& c = GetParam();
  gc->ScreenBlood(c.state);
  int lines = 0;
  // Adds one for each line whose whole text is "A". One is expected for state 5 too, which starts
  // no clip.
  for (auto& l : log->lines) lines += l.text == "A";
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(gc->bloodScreen->playingClip(), c.playing);
}

INSTANTIATE_TEST_SUITE_P(States, ScreenBloodTest,
                         ::testing::Values(BloodCase{1, "BloodPulsing"}, BloodCase{0, "BloodFade"},
                                           BloodCase{5, ""}));

// The argument true means off. The second call changes nothing on screen but must still click,
// hence two more clicks.
TEST_F(ControlsTest, TorchOffTwiceStaysDarkAndClicksTwice) {
  int clicks = Clicks();
  gc->TorchEnableDisable(true);
  gc->TorchEnableDisable(true);
  Frames(1);
  EXPECT_FALSE(Shown("Player/Camera/Torch"));
  EXPECT_FALSE(Shown("HUD/TorchOn"));
  EXPECT_FALSE(Shown("HUD/TorchOn2"));
  EXPECT_TRUE(Shown("HUD/TorchOff"));
  EXPECT_TRUE(Shown("HUD/TorchOff2"));
  EXPECT_EQ(Clicks(), clicks + 2);
  gc->TorchEnableDisable(false);
  EXPECT_TRUE(Shown("Player/Camera/Torch"));
  EXPECT_TRUE(Shown("HUD/TorchOn"));
  EXPECT_FALSE(Shown("HUD/TorchOff"));
}

TEST_F(ControlsTest, TorchButtonsAreBoundInTheScene) {
  // Pressing the scene's own button tests its binding to the controller, which a direct call would
  // bypass.
  Obj("HUD/TorchOn")->GetComponent<Button>()->Press();
  Frames(1);
  EXPECT_FALSE(Shown("Player/Camera/Torch"));
  Obj("HUD/TorchOff")->GetComponent<Button>()->Press();
  Frames(1);
  EXPECT_TRUE(Shown("Player/Camera/Torch"));
}

TEST_F(ControlsTest, DangerAmbienceFollowsTheEnemysSight) {
  enemy->SetEnabled(false);  // the test plays the enemy's part and sets its sight flag
  gc->dangerAmbient->volume = 0.9f;
  enemy->seePlayer = true;
  // The volume rises by half per second: 0.1 s takes 0.9 to 0.95, and the next 0.1 s takes it to
  // 1.
  Seconds(0.1f);
  EXPECT_NEAR(gc->dangerAmbient->volume, 0.95f, 1e-3f);
  Seconds(0.1f);
  EXPECT_NEAR(gc->dangerAmbient->volume, 1.f, 1e-3f);
  Seconds(1);
  EXPECT_FLOAT_EQ(gc->dangerAmbient->volume, 1.f);  // and no higher
  enemy->seePlayer = false;
  Seconds(2);
  EXPECT_NEAR(gc->dangerAmbient->volume, 0.75f, 1e-3f);  // one eighth per second
  // From 0.75, seven seconds at one eighth would remove 0.875, so an exact 0 shows the lower
  // limit.
  Seconds(7);
  EXPECT_FLOAT_EQ(gc->dangerAmbient->volume, 0.f);
  // Paused, it holds.
  enemy->seePlayer = true;
  engine->timeScale = 0;
  Seconds(1);
  EXPECT_FLOAT_EQ(gc->dangerAmbient->volume, 0.f);
}

TEST_F(ControlsTest, MissingSettingsFallBackWithoutBeingStored) {
  gc->SetObjectsForGameplay();
  EXPECT_FLOAT_EQ(AudioListener::volume, 1);
  EXPECT_FLOAT_EQ(gc->volumeSlider->value, 1);
  EXPECT_FLOAT_EQ(player->mouseSensetivity, 50);
  EXPECT_FLOAT_EQ(gc->sensitivitySlider->value, 50);
  // The defaults of 1 and 50 reach the listener, the player and the sliders, but reading them must
  // not create the keys.
  EXPECT_FALSE(engine->prefs().HasKey("Volume"));
  EXPECT_FALSE(engine->prefs().HasKey("Sensitivity"));
}

TEST_F(ControlsTest, StoredSettingsAreAppliedAndTheApplyButtonStoresThem) {
  engine->prefs().SetFloat("Volume", 0.4f);
  engine->prefs().SetFloat("Sensitivity", 80);
  gc->SetObjectsForGameplay();
  EXPECT_FLOAT_EQ(AudioListener::volume, 0.4f);
  EXPECT_FLOAT_EQ(gc->volumeSlider->value, 0.4f);
  EXPECT_FLOAT_EQ(player->mouseSensetivity, 80);

  int clicks = Clicks();
  gc->volumeSlider->value = 0.7f;
  gc->sensitivitySlider->value = 120;
  gc->ConfigureApply();
  EXPECT_FLOAT_EQ(engine->prefs().GetFloat("Volume"), 0.7f);
  EXPECT_FLOAT_EQ(engine->prefs().GetFloat("Sensitivity"), 120);
  EXPECT_FLOAT_EQ(AudioListener::volume, 0.7f);
  EXPECT_FLOAT_EQ(player->mouseSensetivity, 120);
  Frames(1);
  EXPECT_EQ(Clicks(), clicks);  // no click on apply
}

TEST_F(ControlsTest, SoundPauseAndEscape) {
  gc->PauseSoundOff();
  EXPECT_TRUE(AudioListener::pause);
  gc->PauseSoundOn();
  EXPECT_FALSE(AudioListener::pause);

  // Starts at 1, so the 0 read below must have been written by the win.
  engine->prefs().SetInt("HasSaveGame", 1);
  gc->GameWin();
  EXPECT_TRUE(Shown("HUD/GameWinPanel"));
  EXPECT_FALSE(Shown("Player"));
  EXPECT_FALSE(Shown("Enemy"));
  EXPECT_EQ(engine->prefs().GetInt("HasSaveGame", -1), 0);
}

TEST_F(ControlsTest, AMissingReferenceStopsTheOperationAtThatStep) {
  // With the second lit icon's reference gone, the call faults midway. Guard turns that into one
  // logged error, and the steps already done are not undone.
  gc->torchEnable2.reset();
  int before = Errors();
  engine->Guard(gc, "test", [&] { gc->TorchEnableDisable(true); });
  EXPECT_EQ(Errors(), before + 1);
  EXPECT_FALSE(Shown("HUD/TorchOn"));   // done before the fault
  EXPECT_FALSE(Shown("HUD/TorchOff"));  // not reached
}

}  // namespace
}  // namespace wh::test

namespace wh::test {
namespace {

TEST_F(GameplayTest, EndingsAreStoredAsAnalyticsEvents) {
  Restart(true);
  Load("true", 1);
  RunUntil(8);
  // With one day left, this death goes straight to game over.
  gc->lifeCount = 1;
  gc->ScreenFade(2);
  RunUntil(engine->time() + 3 + gc->fadeScreen->GetClipLength("FadeIn") + 0.1);
  ASSERT_TRUE(Shown("HUD/GameOverPanel"));
  gc->GameWin();
  Frames(1);
  // Stored events are read back from the data directory, so pending ones must be written first.
  AnalyticsService::Get().Flush();
  std::ostringstream out;
  ASSERT_EQ(PrintAnalytics(data.path(), 0, out), 0);
  std::string session = AnalyticsService::Get().session();
  std::istringstream lines(out.str());
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream w(line);
    std::string date, time, s, name;
    // Takes the first four words of a line; whatever follows them is ignored.
    w >> date >> time >> s >> name;
    EXPECT_EQ(s, session);
    EXPECT_EQ(date.size(), 10u);  // YYYY-MM-DD
    names.push_back(name);
  }
  // The login comes from the scene's analytics starter, soon after the start.
  EXPECT_EQ(names, (std::vector<std::string>{AnalyticsService::EventLogin, "GameOver", "Escaped"}));
}

}  // namespace
}  // namespace wh::test
