// The player: look limits, tutorial reports, crouching, broken legs, the catch states,
// footsteps, and the on-screen joystick.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "actors/floor_surface.h"
#include "actors/joystick_controll.h"
#include "actors_level.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/preferences_store.h"
#include "platform/core/random.h"
#include "platform/input/devices.h"
#include "platform/input/input.h"
#include "platform/ui/rect_transform.h"
#include "support/engine_fixture.h"
#include "support/sdl_events.h"

namespace wh::test {
namespace {

// SetUp gives each test a fresh level in L, with P as a shortcut to its player. Tests feed the
// shared Input singleton, run frames, then read the player, camera, icons, log and audio history.
// TearDown turns any error left in the log into a failure.
class PlayerTest : public EngineTest {
 protected:
  // The seed is set before the level is built, so random draws during building and in the test
  // repeat from run to run.
  void SetUp() override {
    Random::Seed(7);
    L = BuildActorsLevel(*engine);
    P = L.player;
    Frames(3);  // start-up and settle on the floor
  }
  // A test that provokes an error on purpose has to empty log->lines before it ends, or this scan
  // fails it.
  void TearDown() override {
    // The level itself is sound: the only errors are those a test provokes on purpose.
    for (auto& l : log->lines)
      if (l.level == LogLevel::Error) ADD_FAILURE() << "error logged: " << l.text;
  }
  Input& in() { return Input::Get(); }
  // One frame with a look input; the sensitivity is 60 so that one unit of axis is one degree
  // per frame at 60 frames per second.
  void Look(float x, float y) {
    // This overwrites the sensitivity on every call, so a test that needs another value must feed
    // the axes itself.
    P->mouseSensetivity = 60;
    in().FeedAxis("Mouse X", x);
    in().FeedAxis("Mouse Y", y);
    Frames(1);
  }
  // The button is held for exactly one frame and released right after it, so two calls in a row
  // count as two separate presses.
  void Press(const char* button) {
    in().SetButtonDown(button);
    Frames(1);
    in().SetButtonUp(button);
  }
  float CameraPitch() {
    float x = L.camera->transform.eulerAngles().x;
    // Euler angles can come back as 0 to 360, so a camera 30 degrees up that reads 330 is folded
    // to -30. Positive results mean looking down.
    return x > 180 ? x - 360 : x;
  }
  float BodyYaw() { return P->transform().eulerAngles().y; }

  ActorsLevel L;
  PlayerController* P = nullptr;
};

// ---- look ----

TEST_F(PlayerTest, PitchStopsAtTheLimitAndTheCameraTakesTheMirroredAngle) {
  // Looking down: the accumulator stops at -90 and the camera points straight down (+90).
  for (int i = 0; i < 20; ++i) Look(0, -10);
  // Twenty steps of -10 ask for -200 in total; the limit holds the accumulator at -90.
  EXPECT_FLOAT_EQ(P->clampX, -90);
  EXPECT_NEAR(CameraPitch(), 90, 0.5f);
  // Looking up again counts from the stopped accumulator.
  Look(0, 10);
  // -90 + 10 gives -80. Had the accumulator run on to -200 behind the limit, this step would leave
  // it at -190 and the camera would not move.
  EXPECT_FLOAT_EQ(P->clampX, -80);
  EXPECT_NEAR(CameraPitch(), 80, 0.5f);
}

TEST_F(PlayerTest, AsymmetricPitchLimitsHandTheOtherBoundToTheCamera) {
  // The limits are deliberately unequal. At a stop the camera takes the negated view of the
  // opposite bound, which with -90 and 90 cannot be told from plain mirroring.
  P->clampXaxis = {-30, 20};
  for (int i = 0; i < 10; ++i) Look(0, -5);
  EXPECT_FLOAT_EQ(P->clampX, -30);
  // The camera's angle is set from the upper bound: 20 degrees down, not 30.
  EXPECT_NEAR(CameraPitch(), 20, 0.5f);
  // From -30, twenty steps of 5 ask for 70, so the accumulator stops at the upper bound.
  for (int i = 0; i < 20; ++i) Look(0, 5);
  EXPECT_FLOAT_EQ(P->clampX, 20);
  EXPECT_NEAR(CameraPitch(), -30, 0.5f);  // the lower bound: 30 degrees up, not 20
}

TEST_F(PlayerTest, YawLimitSnapsTheBodyToTheEndTheAccumulatorLiesBeyond) {
  P->clampByY = true;
  P->clampYaxis = {120, 240};
  ASSERT_FLOAT_EQ(P->clampY, 0);
  Look(0.5f, 0);  // accumulator 0.5: below the range
  EXPECT_FLOAT_EQ(P->clampY, 120);
  EXPECT_NEAR(BodyYaw(), 120, 0.01f);
  // 120 plus 200 steps of 2 would be 520; the range ends it at 240.
  for (int i = 0; i < 200; ++i) Look(2, 0);
  EXPECT_FLOAT_EQ(P->clampY, 240);
  EXPECT_NEAR(BodyYaw(), 240, 0.01f);
  // Without the yaw limit the accumulator runs on and is never wrapped.
  P->clampByY = false;
  for (int i = 0; i < 200; ++i) Look(2, 0);
  // 240 + 200 * 2 = 640. A wrapped accumulator would read 280 here.
  EXPECT_FLOAT_EQ(P->clampY, 640);
}

TEST_F(PlayerTest, LockedPlayerNeitherLooksNorMovesButStillReportsGrounded) {
  P->locked = true;
  // Taken before either input is fed, so movement in any of the eleven frames that follow would
  // show.
  Vec3 before = P->transform().position();
  in().SetAxis("Vertical", 1);
  Look(5, 5);
  Frames(10);
  EXPECT_FLOAT_EQ(P->clampX, 0);
  EXPECT_FLOAT_EQ(P->clampY, 0);
  EXPECT_NEAR(Distance(P->transform().position(), before), 0, 1e-4f);
  // The lock stops looking and moving, but the flag that reports the player as standing on the
  // ground must stay true.
  EXPECT_TRUE(P->canBeCatchen);
}

// A window's mouse motion through the devices: the same movement, spread over the frames of
// one second at 30 and at 144 frames per second, turns the body and the camera alike.
TEST_F(PlayerTest, TheSameMouseMovementTurnsTheSameAtThirtyAndAHundredFortyFourFps) {
  InputDevices& dev = engine->service<InputDevices>();
  SendMouseButton(dev, SDL_BUTTON_RIGHT, true);
  P->mouseSensetivity = 50;
  // Plays one second of motion at the given rate and returns yaw and pitch. Both rotations and
  // both accumulators are reset first; otherwise the second run would add to the first.
  auto turn = [&](int fps) {
    P->transform().SetRotation(Quat::identity());
    L.camera->transform.SetLocalRotation(Quat::identity());
    P->clampX = P->clampY = 0;
    for (int i = 0; i < fps; ++i) {
      // Mouse motion comes in whole pixels, so each frame gets the difference of two rounded
      // running totals, and the shares add up to exactly `total`. For 600 pixels at 144 frames the
      // first shares are 4, 4 and 5 (running totals 4, 8, 13). Rounding 4.17 on its own each frame
      // would lose 24 pixels.
      auto share = [&](int total) {
        return static_cast<int>(std::lround(double(total) * (i + 1) / fps) -
                                std::lround(double(total) * i / fps));
      };
      SendMouseMotion(dev, share(600), share(144));  // right and down
      engine->Frame(1.f / static_cast<float>(fps));
    }
    return Vec2{BodyYaw(), CameraPitch()};
  };
  Vec2 slow = turn(30), fast = turn(144);
  EXPECT_NEAR(slow.x, fast.x, 0.05f);
  EXPECT_NEAR(slow.y, fast.y, 0.05f);
  // 600 pixels at 0.1 look units each per 1/60 s, times the sensitivity: 50 degrees.
  EXPECT_NEAR(fast.x, 50, 0.05f);
  // 144 pixels make 14.4 look units; 14.4 / 60 * 50 = 12 degrees.
  EXPECT_NEAR(fast.y, 12, 0.05f);  // looking down
}

// A step that is not finite never reaches the rotations: the view stays as it was.
TEST_F(PlayerTest, ANonFiniteLookStepLeavesTheViewAsItWas) {
  const float inf = std::numeric_limits<float>::infinity();
  // Four ways to a step that is not finite: infinity, NaN, two finite factors whose product
  // overflows a float, and infinity times zero, which is NaN.
  struct Case {
    float sensitivity, axis;
  } cases[] = {{inf, 1}, {std::nanf(""), 1}, {3e38f, 3e38f}, {inf, 0}};
  for (const Case& c : cases) {
    Quat body = P->transform().rotation(), cam = L.camera->transform.rotation();
    P->mouseSensetivity = c.sensitivity;
    in().FeedAxis("Mouse X", c.axis);
    in().FeedAxis("Mouse Y", c.axis);
    Frames(1);
    // The accumulators matter as much as the rotations: once one holds NaN, every later sum is NaN
    // too and the view could never recover.
    EXPECT_TRUE(std::isfinite(P->clampX) && std::isfinite(P->clampY)) << c.sensitivity;
    EXPECT_LT(Angle(P->transform().rotation(), body), 1e-3f) << c.sensitivity;
    EXPECT_LT(Angle(L.camera->transform.rotation(), cam), 1e-3f) << c.sensitivity;
  }
  // And it looks again as soon as the input is sound.
  Look(2, 0);
  // Exactly 2, because none of the bad steps moved the accumulator from 0.
  EXPECT_FLOAT_EQ(P->clampY, 2);
}

// ---- tutorial reports ----

struct LookCase {
  // Degrees turned in one frame, sideways and up or down, as passed to Look.
  float x, y;
  bool reports;
};

TEST_F(PlayerTest, LookReportThresholdsAreOneDegreeSidewaysAndAFifthUpOrDown) {
  // The last case stays under both thresholds although its parts add up to 1.05, so the axes are
  // judged separately and not by their sum.
  const LookCase cases[] = {{1.05f, 0, true},    {-1.05f, 0, true}, {0.95f, 0, false},
                            {0, 0.25f, true},    {0, -0.25f, true}, {0, 0.15f, false},
                            {0.9f, 0.15f, false}};
  PreferencesStore::Get().SetString("TutorialPlayed", "false");
  for (const LookCase& c : cases) {
    // isRotate remembers that the report was made. Without clearing it, the first reporting case
    // would silence the later ones.
    P->isRotate = false;
    L.tutorial->rotate = 0;
    Look(c.x, c.y);
    EXPECT_EQ(L.tutorial->rotate, c.reports ? 1 : 0) << "look " << c.x << ", " << c.y;
    EXPECT_EQ(P->isRotate, c.reports);
  }
}

TEST_F(PlayerTest, LookReportFiresOnceAndOnlyWhileTheTutorialIsNotPlayed) {
  PreferencesStore::Get().SetString("TutorialPlayed", "false");
  Look(3, 0);
  Look(3, 0);
  EXPECT_EQ(L.tutorial->rotate, 1);
  PreferencesStore::Get().SetString("TutorialPlayed", "true");
  // With the flag cleared, the stored preference is the one thing left to hold the report back. It
  // was changed in mid-test, so it has to be consulted while playing and not just at the start.
  P->isRotate = false;
  Look(3, 0);
  EXPECT_EQ(L.tutorial->rotate, 1);
}

TEST_F(PlayerTest, MoveReportNeedsForwardOrBackwardSpeedAboveOne) {
  PreferencesStore::Get().SetString("TutorialPlayed", "false");
  ASSERT_FLOAT_EQ(P->moveSpeed, 3);
  // The forward axis times the speed of 3 must exceed 1: 0.3 gives 0.9 and stays silent, 0.34
  // gives 1.02 and reports. Full sideways input is speed 3 and still does not count.
  struct {
    float h, v;
    bool reports;
  } cases[] = {
      {0, 0.3f, false}, {1, 0, false}, {-1, 0.3f, false}, {0, 0.34f, true}, {0, -0.34f, true}};
  for (auto& c : cases) {
    // Cleared for each case, as the report is otherwise not repeated.
    P->isJoystickMove = false;
    L.tutorial->disableJoystick = 0;
    in().SetAxis("Horizontal", c.h);
    in().SetAxis("Vertical", c.v);
    Frames(1);
    EXPECT_EQ(L.tutorial->disableJoystick, c.reports ? 1 : 0) << c.h << ", " << c.v;
  }
  in().SetAxis("Horizontal", 0);
  in().SetAxis("Vertical", 0);
}

// ---- walking ----

TEST_F(PlayerTest, WalkingPlaysTheWalkClipAtAQuarterOfTheSpeedAndStandingTheIdleClip) {
  Frames(2);
  EXPECT_FALSE(P->playerMoving);
  EXPECT_TRUE(L.cameraAnimation->IsPlaying("CamIdle"));
  in().SetAxis("Vertical", 1);
  Frames(20);
  EXPECT_TRUE(P->playerMoving);
  EXPECT_TRUE(L.cameraAnimation->IsPlaying("CamWalk"));
  // The walking speed of 3 divided by 4.
  EXPECT_FLOAT_EQ(L.cameraAnimation->GetSpeed("CamWalk"), 0.75f);
  EXPECT_GT(P->transform().position().z, 1.5f);
  in().SetAxis("Vertical", 0);
  Frames(3);
  EXPECT_FALSE(P->playerMoving);
  EXPECT_TRUE(L.cameraAnimation->IsPlaying("CamIdle"));
}

// ---- crouching ----

TEST_F(PlayerTest, CrouchTogglesPostureIconsSpeedAndHeightsSmoothly) {
  Press("Crouch");
  EXPECT_TRUE(P->crouch);
  EXPECT_FLOAT_EQ(P->moveSpeed, P->crouchSpeed);
  // The icons and the speed switch within the frame of the press; the capsule and camera ease to
  // their new heights, hence the second of waiting before those are checked.
  EXPECT_FALSE(L.imageStand->enabled());
  EXPECT_TRUE(L.imageCrouch->enabled());
  Seconds(1);
  EXPECT_NEAR(L.capsule->height, P->crouchHeight, 0.01f);
  // The centre drops by half of the lost height, which keeps the bottom where it was. With heights
  // of 2 and 1, say, the centre goes to -0.5 and the bottom stays at -0.5 - 0.5 = -1, as when
  // standing.
  EXPECT_NEAR(L.capsule->center.y, -(P->normalHeight - P->crouchHeight) / 2, 0.01f);
  EXPECT_NEAR(L.camera->transform.localPosition().y, P->cameraCrouchOffset, 0.01f);
  // The foot stays on the floor.
  EXPECT_NEAR(L.capsule->footPosition().y, 0, 0.05f);

  Press("Crouch");  // nothing above: the free distance counts as 3
  EXPECT_FALSE(P->crouch);
  EXPECT_FLOAT_EQ(P->moveSpeed, P->walkSpeed);
  EXPECT_TRUE(L.imageStand->enabled());
  EXPECT_FALSE(L.imageCrouch->enabled());
  Seconds(1);
  EXPECT_NEAR(L.capsule->height, P->normalHeight, 0.01f);
  EXPECT_NEAR(L.camera->transform.localPosition().y, P->cameraNormalOffset, 0.01f);
}

TEST_F(PlayerTest, UnderALowShelfTheCrouchedPlayerCannotStandUp) {
  Press("Crouch");
  Seconds(1);
  L.PlacePlayer(ActorsLevel::kUnderShelf);
  Frames(5);
  // The precondition of the refusal: the free space overhead is smaller than the standing height.
  EXPECT_LT(P->CheckDistance(), P->normalHeight);
  Press("Crouch");
  EXPECT_TRUE(P->crouch);
  EXPECT_FALSE(L.imageStand->enabled());
  EXPECT_TRUE(L.imageCrouch->enabled());
  // Out in the open again it can.
  L.PlacePlayer({3, 0, 4});
  Frames(5);
  // 3 is the value used when nothing is found overhead, not a measured gap.
  EXPECT_FLOAT_EQ(P->CheckDistance(), 3);
  Press("Crouch");
  EXPECT_FALSE(P->crouch);
}

TEST_F(PlayerTest, AStandingHeightOfThreeCanNeverStandUpInTheOpen) {
  Press("Crouch");
  // The free distance must be greater than the standing height, not equal to it. In the open it
  // counts as 3, and 3 > 3 fails, so the second press leaves the player crouched.
  P->normalHeight = 3;
  Press("Crouch");
  EXPECT_TRUE(P->crouch);
}

TEST_F(PlayerTest, ThePostureButtonIsIgnoredInTheAir) {
  L.PlacePlayer({3, 2, 3});
  Frames(1);
  // Guards the setup: if the player had already landed after one frame, the press below would
  // prove nothing.
  ASSERT_FALSE(L.capsule->isGrounded());
  Press("Crouch");
  EXPECT_FALSE(P->crouch);
}

// ---- falls ----

TEST_F(PlayerTest, AFallThatReachedSevenBreaksTheLegsUntilTheyHealStillCrouched) {
  P->legsFixTime = 2;
  L.PlacePlayer(ActorsLevel::kLedgeTop);
  Frames(5);
  ASSERT_TRUE(L.capsule->isGrounded());
  in().SetAxis("Horizontal", 1);  // step off the ledge's edge
  Frames(30);
  in().SetAxis("Horizontal", 0);
  // Up to two seconds of falling. The movement lock doubles as the sign of landing, since the
  // break sets it.
  for (int i = 0; i < 120 && !P->lockedMovement; ++i) Frames(1);
  ASSERT_TRUE(P->lockedMovement) << "never landed with broken legs";
  // Single letters in the log mark the stages: B for the break, D for the end of the healing.
  EXPECT_TRUE(log->Contains("B"));
  EXPECT_TRUE(log->Contains("A"));  // the blood overlay
  EXPECT_TRUE(L.bloodScreen->IsPlaying("BloodPulsing"));
  EXPECT_TRUE(P->crouch);
  // Checked without any waiting: the break sets the crouched heights at once, where the crouch
  // button eases into them.
  EXPECT_FLOAT_EQ(L.capsule->height, P->crouchHeight);
  EXPECT_FLOAT_EQ(L.camera->transform.localPosition().y, P->cameraCrouchOffset);
  EXPECT_GE(engine->service<Audio>().PlayedCount("leg_break"), 1);

  // No moving while broken.
  Vec3 at = P->transform().position();
  // The axis stays pushed through the whole healing, so the player should start moving by itself
  // once the lock is lifted.
  in().SetAxis("Vertical", 1);
  Seconds(1.5f);
  EXPECT_NEAR(Distance(P->transform().position(), at), 0, 1e-3f);
  // 1.5 s is short of the healing time of 2 s; the next 0.6 s carries it past, to 2.1 s.
  EXPECT_FALSE(log->Contains("D"));
  Seconds(0.6f);
  EXPECT_FALSE(P->lockedMovement);
  EXPECT_TRUE(log->Contains("D"));
  EXPECT_TRUE(P->crouch);  // healed, still crouched
  Frames(10);
  EXPECT_GT(Distance(P->transform().position(), at), 0.1f);
  in().SetAxis("Vertical", 0);
}

TEST_F(PlayerTest, AShortFallDoesNotBreakTheLegs) {
  // The foot starts 1 unit up, so stepping off is a real fall, but one too slow to break anything.
  L.PlacePlayer({1.0f, 1.0f, 5.0f});  // on the low ledge
  Frames(5);
  in().SetAxis("Horizontal", 1);
  Frames(60);
  in().SetAxis("Horizontal", 0);
  EXPECT_FALSE(P->lockedMovement);
  EXPECT_FALSE(P->legBreak);
  EXPECT_FALSE(log->Contains("B"));
}

TEST_F(PlayerTest, HidingWhileTheLegsHealCancelsTheHealing) {
  P->legsFixTime = 1;
  P->PlayerLegsBreak();
  // Hiding takes over the movement lock from the broken legs. The healing sequence must end here,
  // or it would unlock the player inside the hiding place a second later.
  P->Hide(1);
  Seconds(2);
  EXPECT_FALSE(log->Contains("D"));
  EXPECT_TRUE(P->lockedMovement);
  // Leaving lifts the lock and the crouch although the healing never finished.
  P->Hide(0);
  EXPECT_FALSE(P->lockedMovement);
  EXPECT_FALSE(P->crouch);
  // Nothing faded the overlay out: it still pulses.
  EXPECT_TRUE(L.bloodScreen->IsPlaying("BloodPulsing"));
}

TEST_F(PlayerTest, HidePostureAndLeavingIt) {
  // Hide(1) enters the posture and Hide(0) leaves it. Both apply the heights inside the call, so
  // no frame is run before the checks.
  P->Hide(1);
  EXPECT_TRUE(P->lockedMovement);
  EXPECT_TRUE(P->crouch);
  EXPECT_TRUE(L.imageExit->enabled());
  EXPECT_FLOAT_EQ(L.capsule->height, P->crouchHeight);
  EXPECT_FLOAT_EQ(L.camera->transform.localPosition().y, P->cameraCrouchOffset);
  EXPECT_FLOAT_EQ(P->moveSpeed, P->walkSpeed);  // left as it was
  EXPECT_TRUE(L.imageStand->enabled());         // so are the icons
  P->Hide(0);
  EXPECT_FALSE(P->lockedMovement);
  EXPECT_FALSE(P->crouch);
  EXPECT_FALSE(L.imageExit->enabled());
  EXPECT_FLOAT_EQ(L.capsule->height, P->normalHeight);
  EXPECT_FLOAT_EQ(L.camera->transform.localPosition().y, P->cameraNormalOffset);
}

// ---- the catch ----

TEST_F(PlayerTest, CatchStateOneLocksAndStandsThePlayerUp) {
  // Crouching and breaking the legs first gives the catch the most to undo: posture, speed, icons,
  // heights and a running healing sequence.
  Press("Crouch");
  Seconds(1);
  P->legsFixTime = 5;
  P->PlayerLegsBreak();
  P->CatchPlayer(1, "");
  EXPECT_TRUE(P->locked);
  EXPECT_FALSE(P->crouch);
  EXPECT_FLOAT_EQ(P->moveSpeed, P->walkSpeed);
  EXPECT_FLOAT_EQ(L.capsule->height, P->normalHeight);
  EXPECT_FLOAT_EQ(L.camera->transform.localPosition().y, P->cameraNormalOffset);
  EXPECT_TRUE(L.imageStand->enabled());
  EXPECT_FALSE(L.imageCrouch->enabled());
  // Matched letter for letter, spelling included, so changing the logged text means changing this
  // line.
  EXPECT_TRUE(log->Contains("CatchPalyer : "));
  // A healing sequence left running would change the player's state in the middle of the catch.
  EXPECT_EQ(P->runningSequences(), 0);  // the healing was cancelled
}

TEST_F(PlayerTest, CatchStateTwoPlaysTheHitClipAfterTheCallAndStartsTheKillWait) {
  // State 2 takes no notice of the clip name; it plays CamHit whatever is passed.
  P->CatchPlayer(2, "ignored");
  EXPECT_FALSE(L.cameraAnimation->IsPlaying("CamHit"));
  // The clip is started through a pending invoke, so it is not yet playing when the call returns
  // and is one frame later.
  EXPECT_TRUE(P->IsInvoking("Delay"));
  EXPECT_EQ(L.game->runningSequences(), 1);  // the gameplay controller's 3-second wait
  Frames(1);
  EXPECT_TRUE(L.cameraAnimation->IsPlaying("CamHit"));
  // Three seconds later the screen goes dark.
  Seconds(2.9f);
  // The two checks bracket the 3-second wait: about 2.92 s have passed here and 3.12 s at the next
  // one.
  EXPECT_FALSE(L.fadeScreen->IsPlaying("FadeIn"));
  Seconds(0.2f);
  EXPECT_TRUE(L.fadeScreen->IsPlaying("FadeIn"));
}

TEST_F(PlayerTest, CatchStateThreeKillsInTheBedPosture) {
  P->Hide(1);
  P->CatchPlayer(3, "CamBedKill");
  // Unlike state 2, this state plays the clip it is given, and already within the call.
  EXPECT_TRUE(L.cameraAnimation->IsPlaying("CamBedKill"));
  EXPECT_TRUE(P->locked);
  // The crouch flag and the icons go back to standing, while the capsule and camera do not; flag
  // and height disagree on purpose in this state.
  EXPECT_FALSE(P->crouch);
  EXPECT_TRUE(L.imageStand->enabled());
  // The capsule and camera stay in the hiding place's posture.
  EXPECT_FLOAT_EQ(L.capsule->height, P->crouchHeight);
  EXPECT_FLOAT_EQ(L.camera->transform.localPosition().y, P->cameraCrouchOffset);
  // A 4-second wait this time.
  Seconds(3.9f);
  // 3.9 s is just short of the wait and 4.1 s just past it.
  EXPECT_FALSE(L.fadeScreen->IsPlaying("FadeIn"));
  Seconds(0.2f);
  EXPECT_TRUE(L.fadeScreen->IsPlaying("FadeIn"));
}

TEST_F(PlayerTest, CatchStateFourFadesTheBloodAndOtherStatesDoNothing) {
  P->CatchPlayer(4, "");
  EXPECT_TRUE(log->Contains("C"));
  EXPECT_TRUE(L.bloodScreen->IsPlaying("BloodFade"));
  // Counted after state 4 has logged, so the unknown states below may not add even a log line.
  size_t lines = log->lines.size();
  for (int state : {0, 5, -1, 42}) P->CatchPlayer(state, "CamBedKill");
  Frames(1);
  // This and the sequence count also cover state 4: it fades the blood without locking the player
  // or starting the kill wait.
  EXPECT_FALSE(P->locked);
  EXPECT_FALSE(L.cameraAnimation->IsPlaying("CamBedKill"));
  EXPECT_EQ(L.game->runningSequences(), 0);
  EXPECT_EQ(log->lines.size(), lines);
}

// ---- footsteps ----

TEST_F(PlayerTest, FootstepsNeverPlayTheFirstClip) {
  Audio& audio = engine->service<Audio>();
  // With two clips and the first one excluded a single choice is left, so all 20 steps must be the
  // second.
  P->footSteps = {AudioClip::Load("footstep_1"), AudioClip::Load("footstep_2")};
  for (int i = 0; i < 20; ++i) P->FootStepPlay();
  EXPECT_EQ(audio.PlayedCount("footstep_2"), 20);
  EXPECT_EQ(audio.PlayedCount("footstep_1"), 0);
  // The volume follows the speed: at the walking speed of 3 it is 0.5, and slower movement is
  // quieter.
  EXPECT_FLOAT_EQ(P->AS->volume, P->moveSpeed / 6);

  P->footSteps.push_back(AudioClip::Load("footstep_3"));
  // Drops the 20 plays counted above, which would otherwise satisfy the footstep_2 check below.
  audio.ClearHistory();
  for (int i = 0; i < 60; ++i) P->FootStepPlay();
  EXPECT_EQ(audio.PlayedCount("footstep_1"), 0);
  EXPECT_GT(audio.PlayedCount("footstep_2"), 0);
  EXPECT_GT(audio.PlayedCount("footstep_3"), 0);
}

TEST_F(PlayerTest, FewerThanTwoFootstepsIsOneErrorAndNoSound) {
  Audio& audio = engine->service<Audio>();
  int before = Errors();
  P->footSteps = {AudioClip::Load("footstep_1")};
  // Six calls in total, five with one clip and one with none, may log a single error between them;
  // the report is not repeated per step.
  for (int i = 0; i < 5; ++i) P->FootStepPlay();
  P->footSteps.clear();
  P->FootStepPlay();
  EXPECT_EQ(Errors(), before + 1);
  EXPECT_EQ(audio.PlayedCount("footstep_1"), 0);
  // Removes the expected error, which TearDown would otherwise report as a failure.
  log->lines.clear();
}

TEST_F(PlayerTest, WalkClipEventsPlayFootsteps) {
  Audio& audio = engine->service<Audio>();
  in().SetAxis("Vertical", 1);
  Seconds(3);
  in().SetAxis("Vertical", 0);
  // The level's own footstep set is in use here; the steps are triggered by events in the camera's
  // walk clip, not by a call from the test.
  int steps = audio.PlayedCount("footstep_2") + audio.PlayedCount("footstep_3") +
              audio.PlayedCount("footstep_4");
  EXPECT_GE(steps, 1);
  EXPECT_EQ(audio.PlayedCount("footstep_1"), 0);
}

TEST_F(PlayerTest, StepsSoundLikeTheFloorUnderfoot) {
  Audio& audio = engine->service<Audio>();
  // Loads clips 1 to 3 of a set, named by the stem plus the number.
  auto clips = [](const std::string& stem) {
    std::vector<AudioClipPtr> v;
    for (int i = 1; i <= 3; ++i) v.push_back(AudioClip::Load(stem + std::to_string(i)));
    return v;
  };
  // The fallback set, used where the floor has no material or its material has too few clips.
  P->footSteps = clips("footstep_");
  P->floorSteps = {{"tiles", clips("footstep_tiles_")},
                   {"carpet", clips("footstep_carpet_")},
                   {"outside", clips("footstep_outside_")},
                   {"stone", {AudioClip::Load("footstep_stone_1")}}};  // too few: boards
  engine->Find("House/Building/LowLedge")->AddComponent<FloorSurface>()->material = "tiles";
  engine->Find("House/Building/Ledge")->AddComponent<FloorSurface>()->material = "carpet";
  engine->Find("House/Building/Shelf")->AddComponent<FloorSurface>()->material = "stone";
  GameObject* rug = engine->CreateObject("Rug", engine->Find("House/Building/Floor"));
  // The rug hangs below the untagged floor and its material has a full set of clips, so a lookup
  // that searched children would be heard in the bare boards cases.
  rug->AddComponent<FloorSurface>()->material = "outside";  // a child's tag is not the floor's
  struct Case {
    const char* where;
    Vec3 foot;
    const char* stem;  // the set that must play, clips 2 and 3
  } cases[] = {
      {"bare boards", {3, 0, 3}, "footstep_"},
      {"tiles", {1, 1, 5}, "footstep_tiles_"},
      {"carpet", {1, 2.9f, 1}, "footstep_carpet_"},
      {"a floor whose set is too short", {5, ActorsLevel::kShelfBottom + 0.3f, 1}, "footstep_"},
      {"bare boards again", {3, 0, 3}, "footstep_"},
  };
  // On the floors' own layer: the ray down passes through the player's capsule all the same.
  P->gameObject()->layer = 0;
  const char* stems[] = {"footstep_", "footstep_tiles_", "footstep_carpet_", "footstep_outside_",
                         "footstep_stone_"};
  // The order matters: returning to bare boards at the end shows that the material of an earlier
  // floor does not stick.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    L.PlacePlayer(c.foot, 0);
    audio.ClearHistory();
    // No frame runs between placing the player and these calls, so the floor has to be looked up
    // at the moment of the step.
    for (int i = 0; i < 30; ++i) P->FootStepPlay();
    for (const char* stem : stems) {
      int played = 0;
      for (int i = 1; i <= 3; ++i) played += audio.PlayedCount(stem + std::to_string(i));
      // The matching set must account for all 30 steps and every other set for none, so a single
      // step from the wrong floor fails the case.
      EXPECT_EQ(played, std::string(stem) == c.stem ? 30 : 0) << stem;
    }
    EXPECT_GT(audio.PlayedCount(std::string(c.stem) + "2"), 0);
    EXPECT_GT(audio.PlayedCount(std::string(c.stem) + "3"), 0);
  }
}

// ---- the joystick ----

class JoystickTest : public EngineTest {
 protected:
  void SetUp() override {
    GameObject* pad = Make("Pad");
    // The pad is built while inactive and switched on last, so the joystick starts with its size,
    // image and knob already in place.
    pad->SetActive(false);
    rect = pad->AddComponent<RectTransform>();
    rect->sizeDelta = {200, 100};
    pad->AddComponent<Image>();
    GameObject* knob = Make("Knob", pad);
    knobRect = knob->AddComponent<RectTransform>();
    knob->AddComponent<Image>();
    stick = pad->AddComponent<JoystickControll>();
    pad->SetActive(true);
    Frames(1);
  }
  // Makes a pointer event at an offset from the pad's pivot, in screen units.
  PointerEventData At(Vec2 offset) {
    PointerEventData e;
    e.position = rect->screenPivot() + offset;
    return e;
  }
  float Axis(const char* n) { return Input::Get().GetAxis(n); }

  RectTransform *rect = nullptr, *knobRect = nullptr;
  JoystickControll* stick = nullptr;
};

TEST_F(JoystickTest, DeflectionIsMeasuredFromTheCentredPivotSoTheEdgeGivesAHalf) {
  ASSERT_TRUE(Input::Get().AxisExists("Horizontal"));
  ASSERT_TRUE(Input::Get().AxisExists("Vertical"));
  stick->OnPointerDown(At({100, 0}));  // the right edge
  // The offset is divided by the full pad size, not by half of it: 100 / 200 = 0.5.
  EXPECT_NEAR(Axis("Horizontal"), 0.5f, 1e-4f);
  EXPECT_NEAR(Axis("Vertical"), 0, 1e-4f);
  // The knob moves by the deflection times half the pad size: 0.5 * 100 = 50 across, and below 0.5
  // * 50 = 25 upwards.
  EXPECT_NEAR(knobRect->anchoredPosition.x, 50, 1e-3f);
  stick->OnDrag(At({-50, 50}));  // a quarter left, the top edge
  EXPECT_NEAR(Axis("Horizontal"), -0.25f, 1e-4f);
  EXPECT_NEAR(Axis("Vertical"), 0.5f, 1e-4f);
  EXPECT_NEAR(knobRect->anchoredPosition.y, 25, 1e-3f);
}

TEST_F(JoystickTest, DeflectionBeyondThePadIsLimitedToLengthOneAndReleaseResets) {
  stick->OnDrag(At({400, 200}));  // (2, 2) in pad sizes
  // (2, 2) has length 2.83 and is scaled down to length 1, which keeps the direction and leaves
  // 0.7071 on each axis.
  EXPECT_NEAR(stick->inputVector.magnitude(), 1, 1e-4f);
  EXPECT_NEAR(Axis("Horizontal"), 0.7071f, 1e-3f);
  EXPECT_NEAR(Axis("Vertical"), 0.7071f, 1e-3f);
  EXPECT_NEAR(knobRect->anchoredPosition.x, 70.71f, 0.01f);
  // The pad is half as high as it is wide, so the same deflection moves the knob half as far:
  // 0.7071 * 50.
  EXPECT_NEAR(knobRect->anchoredPosition.y, 35.36f, 0.01f);
  // The release carries the same far-off position as the drag, and the stick must go to zero
  // regardless of it.
  stick->OnPointerUp(At({400, 200}));
  EXPECT_EQ(Axis("Horizontal"), 0);
  EXPECT_EQ(Axis("Vertical"), 0);
  EXPECT_EQ(knobRect->anchoredPosition, Vec2(0, 0));
}

TEST_F(JoystickTest, DisablingUnregistersBothAxes) {
  // The axes exist only while the joystick is enabled; enabling it again has to register them
  // anew.
  stick->SetEnabled(false);
  EXPECT_FALSE(Input::Get().AxisExists("Horizontal"));
  EXPECT_FALSE(Input::Get().AxisExists("Vertical"));
  stick->SetEnabled(true);
  EXPECT_TRUE(Input::Get().AxisExists("Horizontal"));
}

}  // namespace
}  // namespace wh::test
