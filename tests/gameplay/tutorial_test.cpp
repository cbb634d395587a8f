// The first-game tutorial in the story's test level: the start-up, each step and its wait (in
// scaled time, so the pause holds it), the player's and the ray's reports, and its end.
#include "story_fixture.h"

namespace wh::test {
namespace {

// Each test starts at the tutorial's start panel with the intro skipped. Most then call the
// manager's step methods directly, in the place of the buttons and reports that drive them in
// play.
class TutorialTest : public StoryTest {
 protected:
  void SetUp() override { ToTutorial(); }
  // Reads the screen's own switch with activeSelf, so the answer does not depend on whether a
  // parent is hidden.
  bool Screen(int i) { return Obj("Tutorial/TutorialUI/Screen" + std::to_string(i))->activeSelf(); }
  bool At(const std::string& spot) {
    return Distance(player->transform().position(), Obj(spot)->transform.position()) < 1e-3f;
  }
};

TEST_F(TutorialTest, StartsWithItsPanelThePlateAndTheEvent) {
  EXPECT_TRUE(Shown("Tutorial"));
  EXPECT_EQ(GameController::Instance->ref_TutorialManager.get(), tutorial);
  EXPECT_EQ(Events("Tutorial_Start"), 1);
  EXPECT_TRUE(Shown("Tutorial/TutorialUI/StartPanel"));
  EXPECT_TRUE(Shown("TutorialPlate"));
  EXPECT_FALSE(Shown("HUD/TrackPad"));
  EXPECT_FALSE(Shown("HUD/Objective"));
  EXPECT_TRUE(Obj("Tutorial/TutorialUI/Fade")->activeSelf());
  EXPECT_EQ(Warnings(), 0) << WarningText();
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

TEST_F(TutorialTest, EveryStepWaitsItsTimeAndMovesTheScreens) {
  tutorial->Continue();
  EXPECT_FALSE(Shown("Tutorial/TutorialUI/StartPanel"));
  EXPECT_TRUE(Screen(0));

  tutorial->DisableJoystick();
  // The waits are checked from both sides: at 0.95 s the step has not moved, at 1.05 s it has,
  // which puts the wait at about 1 s.
  For(0.95);
  EXPECT_EQ(tutorial->index, 0);
  For(0.1);
  EXPECT_EQ(tutorial->index, 1);
  EXPECT_TRUE(Screen(1));
  EXPECT_FALSE(Shown("HUD/Joystick"));
  EXPECT_TRUE(Shown("HUD/TrackPad"));
  EXPECT_TRUE(Shown("Tutorial/TutorialUI/RotateImage"));
  EXPECT_FALSE(Shown("Tutorial/TutorialUI/JoystickText"));
  EXPECT_FALSE(Shown("HUD/TasksButton"));
  EXPECT_FALSE(Shown("HUD/InventoryButton"));

  // Tilts the camera first, so the identity rotation checked below proves that the step
  // straightens it.
  Obj("Player/Camera")->transform.SetLocalRotation(Euler({20, 0, 0}));
  tutorial->Rotate();
  For(1.05);
  EXPECT_EQ(tutorial->index, 2);
  EXPECT_FALSE(Screen(1));
  EXPECT_TRUE(Screen(2));
  EXPECT_FALSE(Shown("Tutorial/TutorialUI/RotateImage"));
  EXPECT_FALSE(Shown("HUD/TrackPad"));
  EXPECT_LT(Angle(Obj("Player/Camera")->transform.localRotation(), Quat::identity()), 0.01f);

  tutorial->TorchEnable();
  EXPECT_TRUE(Shown("Tutorial/TutorialUI/Screen2/TorchEnableText"));
  EXPECT_FALSE(Shown("Tutorial/TutorialUI/Screen2/TorchDisableText"));
  // Next moves the index at once, without a wait, so no time is stepped before the check.
  tutorial->Next();
  EXPECT_EQ(tutorial->index, 3);

  tutorial->Next();  // the plate taken
  // Next has just gone from 3 to 4 without a wait; this step adds one more after its second and
  // also moves the player to the next spawn point.
  tutorial->PickupObjects();
  For(1.05);
  EXPECT_EQ(tutorial->index, 5);
  EXPECT_TRUE(At("TutorialSpawn2"));

  tutorial->Next();  // hidden in the bed
  tutorial->HideBed();
  For(1.05);
  EXPECT_EQ(tutorial->index, 7);
  EXPECT_TRUE(At("TutorialSpawn3"));

  // The hint step: the screen goes at once, the player moves after 0.5 s, the next screen
  // comes 0.5 s after that.
  tutorial->ShowHintPanel();
  EXPECT_FALSE(Screen(7));
  // The index is already 8 while screen 8 is still hidden, so here the index runs ahead of what is
  // shown. The checks at 0.45, 0.55 and 1.05 s separate the move from the screen.
  EXPECT_EQ(tutorial->index, 8);
  EXPECT_FALSE(Screen(8));
  For(0.45);
  EXPECT_FALSE(At("TutorialSpawn4"));
  For(0.1);
  EXPECT_TRUE(At("TutorialSpawn4"));
  EXPECT_FALSE(Screen(8));
  For(0.5);
  EXPECT_TRUE(Screen(8));

  tutorial->EndTutorial();
  // This wait is about 3 s, checked at 2.95 and 3.05 s.
  For(2.95);
  EXPECT_EQ(tutorial->index, 8);
  For(0.1);
  EXPECT_EQ(tutorial->index, 9);
  EXPECT_TRUE(Screen(9));
  // Reaching the last screen does not mark the tutorial as played; StartGame does that.
  EXPECT_EQ(engine->prefs().GetString("TutorialPlayed", "false"), "false");
  EXPECT_EQ(Errors(), 0) << ErrorText();
  EXPECT_EQ(Warnings(), 0) << WarningText();
}

TEST_F(TutorialTest, WalkingBeforeContinueTakesTheStartPanelAway) {
  tutorial->DisableJoystick();
  For(1.05);
  EXPECT_EQ(tutorial->index, 1);
  EXPECT_TRUE(Screen(1));
  EXPECT_FALSE(Shown("Tutorial/TutorialUI/StartPanel"));
}

TEST_F(TutorialTest, ThePauseHoldsAWait) {
  tutorial->Continue();
  tutorial->DisableJoystick();
  For(0.5);
  gc->PauseGame();
  // Frames are stepped directly because For waits on the scaled clock, which the pause holds, and
  // would report a failure.
  for (int i = 0; i < 120; ++i) engine->Frame();
  EXPECT_EQ(tutorial->index, 0);
  // PauseGame toggles, so this second call resumes. The wait then ends after 0.5 + 0.55 = 1.05 s
  // of scaled time, with the paused frames not counted.
  gc->PauseGame();
  For(0.55);
  EXPECT_EQ(tutorial->index, 1);
}

TEST_F(TutorialTest, NextDuringAWaitMovesTheIndexTwice) {
  tutorial->Continue();
  tutorial->DisableJoystick();
  For(0.5);
  // Next does not cancel the running wait. It moves the index from 0 to 1 at 0.5 s, and the wait
  // still adds its own step at about 1 s, giving 2.
  tutorial->Next();
  EXPECT_EQ(tutorial->index, 1);
  For(0.55);
  EXPECT_EQ(tutorial->index, 2);
  EXPECT_FALSE(Screen(0));
  EXPECT_TRUE(Screen(2));
}

// The player controller reports its first push and its first look, the ray the plate.
TEST_F(TutorialTest, ThePlayersAndTheRaysReportsReachIt) {
  tutorial->Continue();
  Input& in = engine->service<Input>();
  // Two separate pushes: if the second were reported as well, the index would go past 1.
  for (int push = 0; push < 2; ++push) {
    in.SetAxis("Vertical", 1);
    Frames(10);
    in.SetAxis("Vertical", 0);
    Frames(10);
  }
  For(1.1);
  EXPECT_EQ(tutorial->index, 1);  // "Joystick" once

  in.SetAxis("Mouse X", 4);
  Frames(5);
  in.SetAxis("Mouse X", 0);
  For(1.1);
  EXPECT_EQ(tutorial->index, 2);

  tutorial->Next();
  EXPECT_EQ(tutorial->index, 3);
  // Back at the table, aimed at the plate.
  player->transform().SetPositionAndRotation(Obj("PlayerTutorialSpawn")->transform.position(),
                                             Quat::identity());
  // The aim comes from an animation, so a few frames pass before the button press to let the pose
  // and the ray settle on the plate.
  Obj("Player/Camera/Eye/Aim")->GetComponent<Animation>()->Play("AimPlate");
  Frames(3);
  in.SetButtonDown("Interact");
  in.SetButtonUp("Interact");
  Frames(3);
  EXPECT_EQ(tutorial->index, 4);
  EXPECT_TRUE(Screen(4));
}

TEST_F(TutorialTest, StartGameBeforeEveryScreenStillEndsIt) {
  tutorial->Continue();
  tutorial->DisableJoystick();
  For(1.1);
  EXPECT_EQ(engine->prefs().GetString("TutorialPlayed", "false"), "false");
  // Called at index 1, with most screens not yet shown: ending the tutorial does not depend on how
  // far it got.
  tutorial->StartGame();
  EXPECT_EQ(engine->prefs().GetString("TutorialPlayed", "false"), "true");
  EXPECT_EQ(Events("Tutorial_End"), 1);
  EXPECT_FALSE(Shown("Tutorial/TutorialUI"));
  EXPECT_FALSE(Shown("TutorialPlate"));
  EXPECT_TRUE(Shown("HUD/Objective"));
  EXPECT_TRUE(Shown("HUD/Joystick"));
  EXPECT_TRUE(Shown("HUD/TasksButton"));
  EXPECT_TRUE(Shown("Overlays/Days"));  // the wake-up
  // Just past the 7.5 s wake-up, after which the player is released and the enemy returns.
  RunUntil(engine->time() + 7.6);
  EXPECT_FALSE(player->locked);
  EXPECT_TRUE(Shown("Enemy"));
}

TEST_F(TutorialTest, AnIndexPastTheLastScreenIsOneLine) {
  // 9 is the last screen, so the two calls below go to 10 and 11. Each logs its own warning and
  // still moves the index.
  tutorial->index = 9;
  int warnings = Warnings();
  tutorial->Next();
  tutorial->Next();
  EXPECT_EQ(tutorial->index, 11);
  EXPECT_EQ(log->Count("no screen"), 2);
  EXPECT_EQ(Warnings(), warnings + 2);
  EXPECT_EQ(Errors(), 0);
  Frames(5);  // the game goes on
}

// Builds a small scene by hand instead of loading the story level, so that the manager's other
// references stay unset.
TEST_F(StoryTest, AnUnsetTutorialReferenceIsReportedOnceAndTheRestIsDone) {
  EngineTest& t = *this;
  t.Make("Registry")->AddComponent<GameController>();
  GameObject* o = t.Make("Tutorial");
  auto* tm = o->AddComponent<TutorialManager>();
  GameObject* screen = t.Make("Screen");
  screen->SetActive(false);
  tm->tutorialsObjects = {Ref<GameObject>(screen)};
  o->SetActive(true);
  t.Frames(1);
  // Continue runs twice to show that each unset field is reported once and not per call, and that
  // the missing parts do not keep the first screen from being shown.
  tm->Continue();
  tm->Continue();
  EXPECT_TRUE(screen->activeSelf());
  EXPECT_EQ(t.log->Count("'fadeImage' is not set"), 1);
  EXPECT_EQ(t.log->Count("'tutorialStartPanel' is not set"), 1);
}

}  // namespace
}  // namespace wh::test
