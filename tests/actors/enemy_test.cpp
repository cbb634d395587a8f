// The enemy: patrol, sight, hearing, the search after losing sight, noises, doors, the grab and
// the open-floor kill, and bad scene data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "actors/enemy_call.h"
#include "actors/floor_surface.h"
#include "actors/ik_control.h"
#include "actors_level.h"
#include "platform/audio/audio.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

class EnemyTest : public EngineTest {
 protected:
  void SetUp() override { Build(); }
  // A fresh engine with the level, for a test that plays one case after another.
  void RestartScene() {
    Restart();
    Build();
  }
  void Build() {
    Random::Seed(11);
    LevelOptions o;
    o.enemy = true;
    o.wayPoints = wayPoints;
    L = BuildActorsLevel(*engine, o);
    E = L.enemy;
    P = L.player;
    // The player settles on the floor, then stands where a test puts it and is not heard
    // unless a test says so.
    Unseen(true);
    Frames(3);
    Unseen(false);
    P->lockedMovement = true;
    P->playerMoving = false;
  }
  void TearDown() override {
    for (auto& l : log->lines)
      if (l.level == LogLevel::Error && !allowErrors) ADD_FAILURE() << "error logged: " << l.text;
  }

  // A player the enemy can neither see nor hear, while the test needs one somewhere.
  void Unseen(bool on) {
    if (on)
      P->hidePlace = L.bed;
    else
      P->hidePlace.reset();
  }
  // Enemy and player placed; the enemy faces `yaw`.
  void PutEnemy(Vec3 at, float yaw) {
    E->transform().SetPositionAndRotation(at, Euler(0, yaw, 0));
    Frames(1);
  }
  // Runs frames until `done` holds or `seconds` pass; true when it held.
  template <class F>
  bool Until(F done, float seconds) {
    int frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }

  int wayPoints = 3;
  bool allowErrors = false;
  ActorsLevel L;
  Enemy* E = nullptr;
  PlayerController* P = nullptr;
};

// ---- patrol ----

TEST_F(EnemyTest, PatrolNeverChoosesWayPointZeroAndStopsAtEachForThePatrolTime) {
  Unseen(true);
  L.PlacePlayer({16, 0, 5});
  std::vector<int> legs;
  double arrivedAt = -1;
  std::vector<double> stops;
  int last = -2;
  for (int f = 0; f < 60 * 60 && legs.size() < 6; ++f) {
    Frames(1);
    if (E->wpID != last && E->wpID != -1) legs.push_back(E->wpID);
    if (E->wpID != -1 && arrivedAt < 0 &&
        Distance(E->transform().position(), E->wayPoints[E->wpID]->transform.position()) <=
            L.agent->stoppingDistance + 0.1f)
      arrivedAt = engine->time();
    if (E->wpID == -1 && last != -1 && arrivedAt >= 0) {
      stops.push_back(engine->time() - arrivedAt);
      arrivedAt = -1;
    }
    last = E->wpID;
  }
  ASSERT_GE(legs.size(), 4u);
  for (int id : legs) EXPECT_NE(id, 0);
  EXPECT_NE(std::find(legs.begin(), legs.end(), 1), legs.end());
  EXPECT_NE(std::find(legs.begin(), legs.end(), 2), legs.end());
  ASSERT_FALSE(stops.empty());
  for (double s : stops) EXPECT_NEAR(s, E->patrolTime, 0.1);
}

// Standing at a way point she is arrived on every frame of the stop, and still waits once: one
// sequence of hers at a time all through a minute of patrol, and the stop as long as the wait.
TEST_F(EnemyTest, OneWaitPerArrivalAtAWayPoint) {
  Unseen(true);
  L.PlacePlayer({16, 0, 5});
  int most = 0, stopFrames = 0, stops = 0, last = -2;
  for (int f = 0; f < 60 * 60; ++f) {
    Frames(1);
    most = std::max(most, engine->scheduler().Count(E));
    if (E->wpID != -1 && L.agent->ArrivedAt(E->wayPoints[E->wpID]->transform.position()))
      ++stopFrames;
    if (E->wpID == -1 && last != -1) ++stops;
    last = E->wpID;
  }
  ASSERT_GE(stops, 3);
  EXPECT_GT(stopFrames, 3 * 60);  // she did stand at way points for seconds
  EXPECT_EQ(most, 1);
}

class TwoWayPoints : public EnemyTest {
 protected:
  TwoWayPoints() { wayPoints = 2; }
};

TEST_F(TwoWayPoints, WithTwoWayPointsEveryLegGoesToTheSecond) {
  Unseen(true);
  L.PlacePlayer({16, 0, 5});
  int legs = 0, last = -2;
  for (int f = 0; f < 30 * 60; ++f) {
    Frames(1);
    if (E->wpID != last && E->wpID != -1) {
      ++legs;
      EXPECT_EQ(E->wpID, 1);
    }
    last = E->wpID;
  }
  EXPECT_GE(legs, 2);
  EXPECT_LT(Distance(Flat(E->transform().position()), Flat(L.wayPoints[1]->transform.position())),
            1.f);
}

// Way points set at a height (on a marker, at the hip) are arrived at from the floor below.
TEST_F(EnemyTest, WayPointsAboveTheFloorAreReachedAndThePatrolGoesOn) {
  Unseen(true);
  L.PlacePlayer({16, 0, 5});
  for (GameObject* w : L.wayPoints)
    w->transform.SetPosition(w->transform.position() + Vec3{0, 0.5f, 0});
  int legs = 0, last = -2;
  for (int f = 0; f < 60 * 60 && legs < 4; ++f) {
    Frames(1);
    if (E->wpID != last && E->wpID != -1) ++legs;
    last = E->wpID;
  }
  EXPECT_GE(legs, 4);
}

// ---- sight and hearing ----

TEST_F(EnemyTest, SightNeedsTheViewConeAndAClearLine) {
  L.agent->SetEnabled(false);  // she stays where she is put
  struct Case {
    const char* what;
    Vec3 player;
    bool seen;
  } cases[] = {
      {"ahead", {9, 0, 5.5f}, true},
      {"forty degrees aside", {11.1f, 0, 5.5f}, true},
      {"beside her", {11.5f, 0, 3}, false},
      {"behind her", {9, 0, 0.8f}, false},
      {"ahead beyond the door", {16, 0, 2.6f}, false},
  };
  for (const Case& c : cases) {
    PutEnemy({9, 0, 3}, 0);  // facing +z
    L.PlacePlayer(c.player);
    Frames(1);
    EXPECT_EQ(E->seePlayer, c.seen) << c.what;
  }
  // Through the doorway, then behind the closed door.
  PutEnemy({9, 0, 2.6f}, 90);
  L.PlacePlayer({4, 0, 2.6f});  // behind her, in room A
  Frames(1);
  EXPECT_FALSE(E->seePlayer);
  PutEnemy({9, 0, 2.6f}, -90);
  Frames(1);
  EXPECT_TRUE(E->seePlayer);
  L.PlacePlayer({15, 0, 2.6f});
  PutEnemy({9, 0, 2.6f}, 90);
  EXPECT_FALSE(E->seePlayer) << "the closed door is in the way";
  L.door->InteractDoor(0);
  Seconds(1);
  EXPECT_TRUE(E->seePlayer) << "the door is open";
}

TEST_F(EnemyTest, AHiddenPlayerIsNeitherSeenNorHeard) {
  L.agent->SetEnabled(false);
  PutEnemy({9, 0, 3}, 0);
  L.PlacePlayer({9, 0, 4.5f});
  P->playerMoving = true;
  Unseen(true);
  Frames(5);
  EXPECT_FALSE(E->seePlayer);
  EXPECT_EQ(E->lastSawPoint, Vec3::zero());
  EXPECT_EQ(E->searchState, 0);
}

TEST_F(EnemyTest, HearingDistancesStandingAndCrouchedAndNeverStandingStill) {
  L.agent->SetEnabled(false);
  E->closeDistance = 4;
  // Distances from her feet to the player's centre (1 above the floor), the player behind her.
  struct Case {
    float d;
    bool crouch, moving, heard;
  } cases[] = {{3.9f, false, true, true}, {4.1f, false, true, false},  {1.9f, true, true, true},
               {2.2f, true, true, false}, {1.9f, false, false, false}, {1.2f, true, false, false}};
  L.PlacePlayer({10, 0, 3});  // behind her from the start
  for (const Case& c : cases) {
    P->playerMoving = false;
    PutEnemy({7, 0, 3}, 270);  // facing the wall of room A
    E->lastSawPoint = Vec3::zero();
    E->searchState = 0;
    E->StopAllSequences();
    float flat = std::sqrt(c.d * c.d - 1);
    L.PlacePlayer({7 + flat, 0, 3});
    P->crouch = c.crouch;
    P->playerMoving = c.moving;
    Frames(1);
    bool heard = !(E->lastSawPoint == Vec3::zero()) || E->searchState == 1;
    EXPECT_EQ(heard, c.heard) << "distance " << c.d << (c.crouch ? " crouched" : " standing")
                              << (c.moving ? " moving" : " still");
    EXPECT_FALSE(E->seePlayer);
  }
}

// ---- losing sight, searching ----

TEST_F(EnemyTest, LostSightMeansABlindChaseThenTheSearchOfThatMomentsPositionThenPatrol) {
  E->lostTime = 1.5f;
  E->patrolTime = 2;
  PutEnemy({9, 0, 1}, 0);
  L.PlacePlayer({9, 0, 4.8f});
  Frames(1);
  ASSERT_TRUE(E->seePlayer);
  ASSERT_TRUE(E->chasePlayer);

  // Out of her sight (and hearing): she still heads for where the player really is.
  Unseen(true);
  Frames(1);
  EXPECT_FALSE(E->seePlayer);
  EXPECT_TRUE(E->chasePlayer);
  EXPECT_TRUE(E->searchPlayer);
  L.PlacePlayer({10.5f, 0, 5.2f});
  Frames(2);
  EXPECT_LT(Distance(L.agent->destination(), P->transform().position()), 0.01f);
  Seconds(1.3f);  // just before lostTime: the player moves on once more
  L.PlacePlayer({11, 0, 5.3f});
  Vec3 thatMoment = P->transform().position();
  Seconds(0.3f);
  EXPECT_FALSE(E->chasePlayer);
  EXPECT_LT(Distance(Flat(E->lastSawPoint), Flat(thatMoment)), 0.3f);
  L.PlacePlayer({3, 0, 1});  // gone: she investigates an empty spot

  ASSERT_TRUE(Until([&] { return E->searchState == 1; }, 8)) << "never reached the spot";
  EXPECT_LT(Distance(Flat(E->transform().position()), Flat(thatMoment)), 2.1f);
  EXPECT_TRUE(L.animator->GetBool("Patrol"));
  EXPECT_EQ(E->lastSawPoint, Vec3::zero());
  EXPECT_EQ(E->wpID, -1);
  Seconds(1.9f);
  EXPECT_EQ(E->searchState, 1);
  Seconds(0.2f);
  EXPECT_EQ(E->searchState, 0);
  EXPECT_FALSE(E->searchPlayer);
  EXPECT_FALSE(L.animator->GetBool("Patrol"));
  EXPECT_NE(E->wpID, -1) << "a new patrol leg";
}

// A look-around that ends while she still follows the player unseen starts a new patrol leg; the
// leg ends the chase with it, so she patrols instead of walking to the player for good.
TEST_F(EnemyTest, APatrolLegStartedDuringTheBlindChaseEndsTheChase) {
  E->lostTime = 4;
  E->patrolTime = 1;
  PutEnemy({9, 0, 1}, 0);
  L.PlacePlayer({9, 0, 4.8f});
  Frames(1);
  ASSERT_TRUE(E->chasePlayer);
  Unseen(true);
  Frames(1);
  ASSERT_TRUE(E->searchPlayer);
  // A noise at her feet: she looks round there at once, and the look-around ends before lostTime.
  E->CallEnemy(E->transform().position());
  ASSERT_TRUE(Until([&] { return E->searchState == 1; }, 1));
  ASSERT_TRUE(Until([&] { return E->wpID != -1; }, 1.5f));
  EXPECT_FALSE(E->chasePlayer);
  EXPECT_FALSE(E->seePlayer);
  L.PlacePlayer({3, 0, 1});
  Seconds(5);  // past lostTime: nothing left sends her to the player
  EXPECT_FALSE(E->chasePlayer);
  EXPECT_GT(Distance(Flat(L.agent->destination()), Flat(P->transform().position())), 1)
      << "she still heads for the player";
  EXPECT_EQ(log->Count("Enemy: gives up the chase"), 1);
}

// ---- noises ----

TEST_F(EnemyTest, ANoiseIsIgnoredWhileSheSeesThePlayer) {
  L.agent->SetEnabled(false);
  PutEnemy({9, 0, 1}, 0);
  L.PlacePlayer({9, 0, 5.5f});
  Frames(1);
  ASSERT_TRUE(E->seePlayer);
  E->CallEnemy({3, 0, 3});
  EXPECT_EQ(E->lastSawPoint, Vec3::zero());
}

TEST_F(EnemyTest, ANoiseDuringAPatrolLegIsFollowedAtOnceThenThePatrolResumes) {
  Unseen(true);
  L.PlacePlayer({16, 0, 5});
  E->patrolTime = 1;
  ASSERT_TRUE(Until([&] { return E->wpID != -1 && L.agent->velocity().magnitude() > 0.1f; }, 2));
  GameObject* cup = Make("Cup");
  cup->transform.SetPosition({10.5f, 0.8f, 1});
  auto* call = cup->AddComponent<EnemyCall>();
  ASSERT_EQ(call->enemy.get(), E);
  call->CallEnemy();
  EXPECT_LT(Distance(Flat(E->lastSawPoint), Vec3{10.5f, 0, 1}), 0.01f);
  Frames(1);
  EXPECT_LT(Distance(Flat(L.agent->destination()), Vec3{10.5f, 0, 1}), 0.01f)
      << "she turns to the noise at once";
  ASSERT_TRUE(Until([&] { return E->searchState == 1; }, 6));
  ASSERT_TRUE(Until([&] { return E->searchState == 0 && E->wpID != -1; }, 2));
}

// ---- doors ----

TEST_F(EnemyTest, AClosedLockedDoorOnHerWayIsUnlockedAndOpenedForGood) {
  Unseen(true);
  L.PlacePlayer({3, 0, 1});
  L.door->locked = true;
  E->wayPoints = {L.wayPoints[0], Make("InRoomC")};
  E->wayPoints[1]->transform.SetPosition({15, 0, 2.6f});
  E->wpID = -1;
  ASSERT_TRUE(Until([&] { return L.door->state != 0; }, 10)) << "the door was never opened";
  EXPECT_FALSE(L.door->locked);
  EXPECT_EQ(L.door->state, 1);  // opened away from side A, the side she came from
  EXPECT_EQ(engine->service<Audio>().PlayedCount("unlock"), 1);
  EXPECT_EQ(engine->service<Audio>().PlayedCount("door_open"), 1);
  ASSERT_TRUE(Until(
      [&] {
        return Distance(Flat(E->transform().position()), Vec3{15, 0, 2.6f}) < 1;
      },
      10));
  EXPECT_FALSE(L.door->locked);
}

TEST_F(EnemyTest, AnOpenDoorIsLeftAlone) {
  Unseen(true);
  L.PlacePlayer({3, 0, 1});
  L.door->InteractDoor(1);
  Seconds(1);
  ASSERT_EQ(L.door->state, 2);
  E->wayPoints = {L.wayPoints[0], Make("InRoomC")};
  E->wayPoints[1]->transform.SetPosition({15, 0, 2.6f});
  E->wpID = -1;
  ASSERT_TRUE(Until(
      [&] {
        return Distance(Flat(E->transform().position()), Vec3{15, 0, 2.6f}) < 1;
      },
      10));
  EXPECT_EQ(L.door->state, 2);
  EXPECT_EQ(engine->service<Audio>().PlayedCount("door_close"), 0);
}

// ---- the grab and the kill ----

TEST_F(EnemyTest, AFallingPlayerIsNotGrabbedUntilGrounded) {
  L.agent->SetEnabled(false);
  PutEnemy({9, 0, 3}, 0);
  // In the air out of her sight for a frame, so the capsule knows it is falling.
  Unseen(true);
  L.PlacePlayer({9, 1.5f, 4.2f});
  P->lockedMovement = false;  // the capsule falls only while it moves
  Frames(1);
  Unseen(false);
  Frames(1);
  ASSERT_TRUE(E->seePlayer);
  ASSERT_FALSE(P->canBeCatchen);
  EXPECT_EQ(E->catchPlayerState, 0);
  ASSERT_TRUE(Until([&] { return P->canBeCatchen; }, 2));
  Frames(1);
  EXPECT_NE(E->catchPlayerState, 0);
  EXPECT_TRUE(P->locked);
}

TEST_F(EnemyTest, ACrouchedPlayerIsStoodUpWhenGrabbed) {
  P->lockedMovement = false;
  Input::Get().SetButtonDown("Crouch");
  Frames(1);
  Input::Get().SetButtonUp("Crouch");
  Seconds(1);
  ASSERT_TRUE(P->crouch);
  P->lockedMovement = true;
  PutEnemy({9, 0, 3}, 0);
  L.PlacePlayer({9, 0, 4.2f});
  ASSERT_TRUE(Until([&] { return E->catchPlayerState != 0; }, 1));
  EXPECT_FALSE(P->crouch);
  EXPECT_FLOAT_EQ(L.capsule->height, P->normalHeight);
  EXPECT_TRUE(P->locked);
  EXPECT_FALSE(L.agent->enabled());
  EXPECT_EQ(engine->service<Audio>().PlayedCount("jumpscare"), 1);
}

TEST_F(EnemyTest, TheOpenFloorKillFromTheGrabToTheFade) {
  E->playerLookSpeed = 90;
  PutEnemy({9, 0, 3}, 0);
  // The player faces away from her, looking down, within reach.
  L.PlacePlayer({9, 0, 4.3f}, 0);
  L.camera->transform.SetLocalRotation(Euler(30, 0, 0));
  ASSERT_TRUE(Until([&] { return E->catchPlayerState == 1; }, 1));
  const float step = 90.f / 60.f;
  Quat enemyBefore = E->transform().rotation(), bodyBefore = P->transform().rotation();
  int turning = 0;
  while (E->catchPlayerState == 1 && turning < 600) {
    Frames(1);
    ++turning;
    if (E->catchPlayerState != 1) break;
    EXPECT_LE(Angle(enemyBefore, E->transform().rotation()), step + 0.01f);
    EXPECT_LE(Angle(bodyBefore, P->transform().rotation()), step + 0.01f);
    // Still turning: the view is more than 4 degrees off her head.
    Transform& c = L.camera->transform;
    EXPECT_GT(Angle(c.rotation(), LookRotation(E->head->transform.position() - c.position())),
              3.5f);
    enemyBefore = E->transform().rotation();
    bodyBefore = P->transform().rotation();
  }
  ASSERT_EQ(E->catchPlayerState, 2);
  // A half turn at 90 degrees per second takes about two seconds.
  EXPECT_GT(turning, 60);

  // Everything snapped: the view on her head (which her idle sway has moved a little since),
  // the two facing each other.
  Transform& cam = L.camera->transform;
  Vec3 head = E->head->transform.position();
  EXPECT_LT(Angle(cam.rotation(), LookRotation(head - cam.position())), 1.f);
  Vec3 flat = Flat(P->transform().position() - E->transform().position());
  EXPECT_LT(Angle(E->transform().rotation(), LookRotation(flat)), 0.05f);
  EXPECT_LT(Angle(P->transform().rotation(), LookRotation(-flat)), 0.05f);
  EXPECT_EQ(L.animator->GetInteger("HitID"), 0);
  EXPECT_EQ(L.game->runningSequences(), 1);  // ScreenFade(2)'s wait
  Frames(2);
  EXPECT_TRUE(L.animator->IsInState("KillOpen"));
  EXPECT_TRUE(L.cameraAnimation->IsPlaying("CamHit"));

  // The blow lands: hit and death sounds, the blood fades.
  Seconds(1.3f);
  Audio& audio = engine->service<Audio>();
  EXPECT_EQ(audio.PlayedCount("hit"), 1);
  EXPECT_EQ(audio.PlayedCount("death_cry"), 1);
  EXPECT_TRUE(log->Contains("C"));
  // Three seconds after the blow began, the screen goes dark.
  Seconds(1.8f);
  EXPECT_TRUE(L.fadeScreen->IsPlaying("FadeIn"));
  EXPECT_EQ(E->catchPlayerState, 2);
}

// However the player meets her, the blow is struck at arm's length: from the snap until the
// screen has gone dark the eye stays outside her body and her face stays in the view.
TEST_F(EnemyTest, TheCameraSeesHerFaceThroughTheWholeKill) {
  struct Case {
    const char* how;
    float gap;    // between her and the player, along her facing
    float yaw;    // the player's facing
    float pitch;  // the camera's
  } cases[] = {{"in reach, facing away", 1.2f, 0, 30},
               {"in reach, facing her", 1.2f, 180, -10},
               {"walked through her from behind", 0.5f, 0, 0},
               {"walked into her face", 0.45f, 180, 0}};
  for (const Case& c : cases) {
    RestartScene();
    PutEnemy({9, 0, 3}, 0);
    L.PlacePlayer({9, 0, 3 + c.gap}, c.yaw);
    L.camera->transform.SetLocalRotation(Euler(c.pitch, 0, 0));
    ASSERT_TRUE(Until([&] { return E->catchPlayerState == 2; }, 3)) << c.how;
    EyeOnHer worst = WorstViewOfHer(*engine, L, 4);  // the 3 s wait and the 1 s fade to dark
    EXPECT_GT(worst.clearance, 0.25f) << c.how;
    EXPECT_LT(worst.faceOffCentre, 25) << c.how;
    EXPECT_GT(worst.faceDistance, 0.6f) << c.how;
  }
}

// A look axis of infinity (a scripted or device value) or a view that is already broken must not
// leave the grab turning forever: the kill comes, with a sound view.
TEST_F(EnemyTest, ANonFiniteLookNeverHangsTheGrab) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* how;
    float axis;
    bool brokenView;
  } cases[] = {{"infinite look axis", inf, false},
               {"look axis not a number", std::nanf(""), false},
               {"view already not a number", 0, true}};
  for (const Case& c : cases) {
    RestartScene();
    PutEnemy({9, 0, 3}, 0);
    Input::Get().SetAxis("Mouse X", c.axis);
    Input::Get().SetAxis("Mouse Y", c.axis);
    Frames(5);
    L.PlacePlayer({9, 0, 4.2f}, 0);
    ASSERT_TRUE(Until([&] { return E->catchPlayerState == 1; }, 1)) << c.how;
    if (c.brokenView) L.camera->transform.SetRotation(Quat{std::nanf(""), 0, 0, 1});
    EXPECT_TRUE(Until([&] { return E->catchPlayerState == 2; }, 3)) << c.how;
    Quat view = L.camera->transform.rotation();
    EXPECT_TRUE(std::isfinite(view.x) && std::isfinite(view.y) && std::isfinite(view.z) &&
                std::isfinite(view.w))
        << c.how;
    Input::Get().ClearAxis("Mouse X");
    Input::Get().ClearAxis("Mouse Y");
  }
}

TEST_F(EnemyTest, RestartDuringTheTurnsEndsTheCatch) {
  E->playerLookSpeed = 30;
  PutEnemy({9, 0, 3}, 0);
  L.PlacePlayer({9, 0, 4.3f}, 0);
  ASSERT_TRUE(Until([&] { return E->catchPlayerState == 1; }, 1));
  E->GetComponent<IKControl>()->ikActive = true;
  Frames(5);
  E->RestartEnemyStats();
  EXPECT_EQ(E->catchPlayerState, 0);
  EXPECT_TRUE(L.agent->enabled());
  EXPECT_FALSE(E->GetComponent<IKControl>()->ikActive);
  EXPECT_EQ(E->runningSequences(), 0);
  // She forgets the player she caught and starts a new patrol leg where she is put.
  EXPECT_FALSE(E->seePlayer);
  EXPECT_FALSE(E->chasePlayer);
  EXPECT_FALSE(E->searchPlayer);
  EXPECT_EQ(E->wpID, -1);
  EXPECT_EQ(E->lastSawPoint, Vec3::zero());
  Unseen(true);
  Frames(1);
  EXPECT_NE(E->wpID, -1);
}

// ---- bad scene data ----

class OneWayPoint : public EnemyTest {
 protected:
  OneWayPoint() {
    wayPoints = 1;
    allowErrors = true;
  }
};

TEST_F(OneWayPoint, FewerThanTwoWayPointsIsOneErrorAndAStandingEnemy) {
  Unseen(true);
  Vec3 at = E->transform().position();
  Seconds(3);
  EXPECT_EQ(Errors(), 1);
  EXPECT_TRUE(log->Contains("wayPoints needs at least two"));
  EXPECT_LT(Distance(E->transform().position(), at), 0.01f);
  EXPECT_EQ(E->wpID, -1);
}

TEST_F(EnemyTest, FewerThanTwoFootstepsIsOneError) {
  allowErrors = true;
  E->footSteps.resize(1);
  for (int i = 0; i < 4; ++i) E->FootStepPlay();
  EXPECT_EQ(Errors(), 1);
}

// Her prefab's steps follow the floor under her: a tiled ledge, then the bare boards again.
TEST_F(EnemyTest, HerStepsSoundLikeTheFloorUnderHer) {
  Audio& audio = engine->service<Audio>();
  engine->Find("House/Building/LowLedge")->AddComponent<FloorSurface>()->material = "tiles";
  struct Case {
    Vec3 at;
    const char* stem;
    const char* other;
  } cases[] = {{{1, 1, 5}, "enemy_step_tiles_", "enemy_step_"},
               {{3, 0, 3}, "enemy_step_", "enemy_step_tiles_"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem);
    E->transform().SetPosition(c.at);
    audio.ClearHistory();
    for (int i = 0; i < 20; ++i) E->FootStepPlay();
    int mine = 0, others = 0;
    for (int i = 1; i <= 4; ++i) {
      mine += audio.PlayedCount(c.stem + std::to_string(i));
      others += audio.PlayedCount(c.other + std::to_string(i));
    }
    EXPECT_EQ(mine, 20);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(audio.PlayedCount(std::string(c.stem) + "1"), 0);
  }
}

TEST_F(EnemyTest, WalkingPlaysHerFootstepsButNeverTheFirst) {
  Unseen(true);
  L.PlacePlayer({16, 0, 5});
  Seconds(4);
  Audio& audio = engine->service<Audio>();
  EXPECT_TRUE(L.animator->IsInState("Walk") || L.animator->IsInState("Idle"));
  EXPECT_GE(audio.PlayedCount("enemy_step_2") + audio.PlayedCount("enemy_step_3") +
                audio.PlayedCount("enemy_step_4"),
            1);
  EXPECT_EQ(audio.PlayedCount("enemy_step_1"), 0);
  EXPECT_GT(L.animator->GetFloat("Magnitude"), 0.f);
}

class MissingReference : public EngineTest {};

TEST_F(MissingReference, AnEnemyWithoutItsPlayerIsOneErrorAndStands) {
  LevelOptions o;
  o.enemy = true;
  // The player reference is cut before the first frame, as a scene without it would be.
  ActorsLevel L = BuildActorsLevel(*engine, o);
  L.enemy->player.reset();
  Vec3 at = L.enemy->transform().position();
  int before = Errors();
  Seconds(2);
  EXPECT_EQ(Errors() - before, 1);
  EXPECT_TRUE(log->Contains("missing player"));
  EXPECT_LT(Distance(L.enemy->transform().position(), at), 0.01f);
}

}  // namespace
}  // namespace wh::test
