/*
 * Checks what the gameplay scene shows after loading, given the stored tutorial flag and the
 * menu's choice: the intro, the objective panel or the wake-up. The parameterised test covers that
 * decision and how the wake-up or the panel goes on from there. The other two call OkObjective
 * directly, which leads to the wake-up when the tutorial was already played and to the tutorial
 * when it was not.
 */
#include "gameplay_fixture.h"

namespace wh::test {
namespace {

// A start-up state and its expected outcome. The outcomes exclude each other, so each row below
// sets exactly one of the three flags.
struct StartCase {
  const char* name;
  std::optional<std::string> tutorialPlayed;
  int choice;
  bool intro;           // intro cutscene shown, player/enemy/UI/sound hidden
  bool objectivePanel;  // the main objective panel waits for OK
  bool daysAtOnce;      // the wake-up starts at once
};

class StartupTest : public GameplayTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartupTest, DecidesBetweenIntroPanelAndDirectStart) {
  const StartCase& c = GetParam();
  Load(c.tutorialPlayed, c.choice);
  Frames(1);
  EXPECT_EQ(GameControll::ref_GameControll.get(), gc);
  EXPECT_EQ(GameController::Instance->ref_GameControll.get(), gc);
  EXPECT_EQ(Shown("Intro"), c.intro);
  for (const char* hidden : {"Player", "HUD", "Sound"})
    EXPECT_EQ(Shown(hidden), !c.intro) << hidden;
  // The wake-up keeps the enemy away until the player is placed.
  EXPECT_EQ(Shown("Enemy"), !c.intro && !c.daysAtOnce);
  EXPECT_EQ(Shown("HUD/MainObjectivePanel"), c.objectivePanel);
  EXPECT_EQ(Shown("Overlays/Days"), c.daysAtOnce);
  EXPECT_EQ(Errors(), 0) << ErrorText();

  if (c.daysAtOnce) {
    // Continue: the same wake-up as after a death, the player released 7.5 s later.
    EXPECT_EQ(Obj("Overlays/Days/Count")->GetComponent<Text>()->text, "3");
    EXPECT_EQ(gc->daysText->text, "Days left");
    EXPECT_TRUE(player->locked);
    EXPECT_FALSE(Shown("Enemy"));
    // 7.4 and 7.55 bracket the release at 7.5 s. The days overlay is already gone while the player
    // is still locked.
    RunUntil(7.4);
    EXPECT_TRUE(player->locked);
    EXPECT_FALSE(Shown("Overlays/Days"));
    RunUntil(7.55);
    EXPECT_FALSE(player->locked);
    EXPECT_FALSE(player->lockedMovement);
    EXPECT_TRUE(Shown("Enemy"));
  }
  if (c.objectivePanel) {
    // Well past the 7.5 s of a wake-up, so a panel that closed on a timer would be caught.
    RunUntil(20);
    EXPECT_TRUE(Shown("HUD/MainObjectivePanel"));
    EXPECT_FALSE(Shown("Overlays/Days"));
  }
}

// The lambda's strings become part of the test names, so they have to be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Choices, StartupTest,
    ::testing::Values(StartCase{"FirstLaunch", std::nullopt, -1, true, false, false},
                      StartCase{"PlayedContinue", "true", 1, false, false, true},
                      StartCase{"PlayedNewGame", "true", 0, false, true, false},
                      StartCase{"NotPlayedContinue", "false", 1, true, false, false},
                      // Opened without the main menu: the stored "LoadGame" is absent, a new game.
                      StartCase{"PlayedNoMenuChoice", "true", -1, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameplayTest, OkOnTheObjectivePanelStartsPlayOrTheTutorial) {
  Load("true", 0);
  Frames(1);
  // The play count is cumulative, so the click is measured against a baseline.
  int clicks = Clicks();
  gc->OkObjective();
  Frames(1);
  EXPECT_FALSE(Shown("HUD/MainObjectivePanel"));
  EXPECT_TRUE(Shown("Overlays/Days"));
  EXPECT_TRUE(Shown("HUD/ObjectiveMark"));
  EXPECT_EQ(Clicks(), clicks + 1);
}

TEST_F(GameplayTest, FirstGameOkHandsOverToTheTutorial) {
  Load(std::nullopt, -1);
  GameObject* tutorial = Obj("Tutorial");
  tutorial->SetActive(false);  // registered, waiting to be shown
  Frames(1);
  // These values differ from the expected ones, so the checks below show a real reset: the clamp
  // goes off, the range returns to -90..90 and the ray distance goes from 0.5 to 2.5.
  player->clampByY = true;
  player->clampXaxis = {-10, 10};
  GameController::Instance->ref_Interact->rayDistance = 0.5f;
  gc->OkObjective();
  // No frame is stepped after OkObjective, so all of this has to be in place when the call
  // returns.
  EXPECT_TRUE(tutorial->activeSelf());
  EXPECT_FALSE(Shown("HUD/MainObjectivePanel"));
  EXPECT_FALSE(player->locked);
  EXPECT_FALSE(player->lockedMovement);
  EXPECT_FALSE(player->clampByY);
  EXPECT_EQ(player->clampXaxis, Vec2(-90, 90));
  EXPECT_LT(
      Distance(player->transform().position(), Obj("PlayerTutorialSpawn")->transform.position()),
      1e-4f);
  EXPECT_LT(Distance(enemy->transform().position(), Obj("EnemySpawn")->transform.position()),
            1e-4f);
  EXPECT_FALSE(Shown("Enemy"));
  EXPECT_FLOAT_EQ(GameController::Instance->ref_Interact->rayDistance, 2.5f);
  EXPECT_EQ(player->cameraAnimation->playingClip(), player->cameraIdleAnimName);
  EXPECT_EQ(gc->fadeScreen->playingClip(), "FadeOut");
  EXPECT_FALSE(Shown("Overlays/Days"));
}

}  // namespace
}  // namespace wh::test
