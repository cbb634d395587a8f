// Hiding places: getting in and out, the view limits, the interaction reach and the torch, and
// the enemy's check of a hiding place she saw the player enter.
#include <gtest/gtest.h>

#include "actors/ik_control.h"
#include "actors_level.h"
#include "platform/audio/audio.h"
#include "platform/core/preferences_store.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

class HideTest : public EngineTest {
 protected:
  void SetUp() override { BuildLevel(); }
  void BuildLevel() {
    Random::Seed(5);
    LevelOptions o;
    o.enemy = withEnemy;
    L = BuildActorsLevel(*engine, o);
    P = L.player;
    E = L.enemy;
    Frames(3);
  }
  void TearDown() override {
    for (auto& l : log->lines)
      if (l.level == LogLevel::Error) ADD_FAILURE() << "error logged: " << l.text;
  }
  void Look(float x, float y) {
    P->mouseSensetivity = 60;
    Input::Get().FeedAxis("Mouse X", x);
    Input::Get().FeedAxis("Mouse Y", y);
    Frames(1);
  }
  template <class F>
  bool Until(F done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }

  bool withEnemy = false;
  ActorsLevel L;
  PlayerController* P = nullptr;
  Enemy* E = nullptr;
};

// ---- the player's side ----

TEST_F(HideTest, GettingInPlacesThePlayerLimitsTheViewShortensTheReachAndDarkensTheTorch) {
  L.interact->rayDistance = 2.5f;
  L.bed->Interact();
  EXPECT_EQ(P->hidePlace.get(), L.bed);
  EXPECT_TRUE(P->lockedMovement);
  EXPECT_TRUE(P->crouch);
  EXPECT_LT(Distance(P->transform().position(), L.bed->enterPlace->transform.position()), 1e-4f);
  EXPECT_TRUE(P->clampByY);
  EXPECT_NEAR(P->clampYaxis.x, 120, 1e-3f);
  EXPECT_NEAR(P->clampYaxis.y, 240, 1e-3f);
  EXPECT_EQ(P->clampXaxis, L.bed->clampCameraY);
  EXPECT_FLOAT_EQ(L.interact->rayDistance, 1);
  EXPECT_FALSE(L.torchOffButton->interactable);
  EXPECT_FALSE(L.torchLight->activeSelf());
  EXPECT_EQ(engine->service<Audio>().PlayedCount("hide_rustle"), 1);

  // The accumulated yaw (0) lies below the range: the first frame snaps to its lower end.
  Look(0, 0);
  EXPECT_FLOAT_EQ(P->clampY, 120);
  EXPECT_NEAR(P->transform().eulerAngles().y, 120, 0.01f);
  for (int i = 0; i < 300; ++i) {
    Look(i < 150 ? 3.f : -3.f, 0);
    ASSERT_GE(P->clampY, 120 - 1e-3f);
    ASSERT_LE(P->clampY, 240 + 1e-3f);
  }
  // Moving is locked, looking is not.
  Vec3 at = P->transform().position();
  Input::Get().SetAxis("Vertical", 1);
  Frames(10);
  Input::Get().SetAxis("Vertical", 0);
  EXPECT_LT(Distance(P->transform().position(), at), 1e-4f);
}

TEST_F(HideTest, GettingOutRestoresTheReachLightsTheTorchAndStandsThePlayerAtTheOutPlace) {
  L.interact->rayDistance = 3.25f;
  L.game->TorchEnableDisable(true);  // dark before hiding
  ASSERT_FALSE(L.torchLight->activeSelf());
  L.bed->Interact();
  Frames(2);
  Input::Get().SetButtonDown("Unhide");
  Frames(1);
  EXPECT_FALSE(P->hidePlace);
  EXPECT_FLOAT_EQ(L.interact->rayDistance, 3.25f);
  EXPECT_TRUE(L.torchOffButton->interactable);
  EXPECT_TRUE(L.torchLight->activeSelf());
  EXPECT_FALSE(P->lockedMovement);
  EXPECT_FALSE(P->crouch);
  EXPECT_FALSE(P->clampByY);
  EXPECT_EQ(P->clampXaxis, Vec2(-90, 90));
  EXPECT_LT(Distance(P->transform().position(), L.bed->outPlace->transform.position()), 0.05f);
}

TEST_F(HideTest, TheChestPlaysItsClipsGoingInAndOut) {
  L.chest->Interact();
  EXPECT_TRUE(L.chestAnimation->IsPlaying("ChestHide"));
  Seconds(1.5f);
  L.chest->ExitHidePlace();
  EXPECT_TRUE(L.chestAnimation->IsPlaying("ChestOpen"));
}

TEST_F(HideTest, ATutorialHidingPlaceAdvancesTheTutorialOnlyBeforeItWasPlayed) {
  L.bed->isTutorial = true;
  L.bed->Interact();
  L.bed->ExitHidePlace();
  EXPECT_EQ(L.tutorial->next, 0);
  PreferencesStore::Get().SetString("TutorialPlayed", "false");
  L.bed->Interact();
  EXPECT_EQ(L.tutorial->next, 1);
  L.bed->ExitHidePlace();
  L.chest->Interact();  // not a tutorial one
  EXPECT_EQ(L.tutorial->next, 1);
}

// ---- the enemy's side ----

class HideFromEnemy : public HideTest {
 protected:
  HideFromEnemy() { withEnemy = true; }
  // The player stands in front of her, in sight, then gets into `place`.
  void SeenGettingIn(HidePlace* place, Vec3 playerFoot, Vec3 enemyAt, float enemyYaw) {
    L.agent->SetEnabled(false);
    E->transform().SetPositionAndRotation(enemyAt, Euler(0, enemyYaw, 0));
    L.PlacePlayer(playerFoot);
    Frames(2);
    L.agent->SetEnabled(true);
    ASSERT_TRUE(E->seePlayer);
    place->Interact();
    ASSERT_EQ(E->playerHidePlace.get(), place);
  }
};

TEST_F(HideFromEnemy, SeenGettingIntoTheBedSheComesWaitsAndKillsWithTheBedsClip) {
  // Still tracking the player blindly when the pull-out comes, which ends that tracking early.
  E->lostTime = 10;
  SeenGettingIn(L.bed, {15, 0, 2.5f}, {14, 0, 0.8f}, 20);
  Frames(1);
  EXPECT_FALSE(E->seePlayer);

  ASSERT_TRUE(Until([&] { return E->searchState == 2; }, 10)) << "she never reached the bed";
  double arrived = engine->time();
  EXPECT_FALSE(L.agent->enabled());
  EXPECT_LT(Angle(E->transform().rotation(), L.bed->enemyPosition->transform.rotation()), 0.01f);
  ASSERT_TRUE(Until([&] { return E->catchPlayerState == 4; }, E->wayPointWaitTime + 1));
  EXPECT_NEAR(engine->time() - arrived, E->wayPointWaitTime, 0.05);

  EXPECT_LT(Distance(E->transform().position(), L.bed->enemyPosition->transform.position()), 1e-3f);
  EXPECT_TRUE(E->GetComponent<IKControl>()->ikActive);
  EXPECT_EQ(L.animator->GetInteger("HitID"), L.bed->enemyAnimationState);
  EXPECT_TRUE(L.cameraAnimation->IsPlaying("CamBedKill"));
  EXPECT_TRUE(P->locked);
  // The view is level, towards her.
  Vec3 flat = Flat(E->transform().position() - P->transform().position());
  EXPECT_LT(Angle(L.camera->transform.rotation(), LookRotation(flat)), 0.5f);
  Frames(2);
  EXPECT_TRUE(L.animator->IsInState("KillBed"));
  EXPECT_TRUE(log->Contains("IKControl"));
  // The 4-second kill wait of a bed.
  Seconds(3.8f);
  EXPECT_FALSE(L.fadeScreen->IsPlaying("FadeIn"));
  Seconds(0.3f);
  EXPECT_TRUE(L.fadeScreen->IsPlaying("FadeIn"));
  EXPECT_TRUE(E->chasePlayer);
}

TEST_F(HideFromEnemy, SeenGettingIntoTheChestSheOpensItAndKillsAsInTheOpen) {
  E->lostTime = 10;
  SeenGettingIn(L.chest, {3, 0, 3.8f}, {3, 0, 1}, 0);
  ASSERT_TRUE(Until([&] { return E->catchPlayerState == 1; }, 15));
  EXPECT_TRUE(L.chestAnimation->IsPlaying("ChestOpen"));
  EXPECT_TRUE(P->locked);
  EXPECT_FALSE(P->crouch);
  ASSERT_TRUE(Until([&] { return E->catchPlayerState == 2; }, 5));
  EXPECT_EQ(L.animator->GetInteger("HitID"), 0);
  EXPECT_EQ(L.game->runningSequences(), 1);  // ScreenFade(2)
}

// Pulled out of either hiding place, the player sees her face, from outside her body, until
// the screen has gone dark (the kill waits 4 s in a bed, 3 s after a chest, then 1 s of fade).
TEST_F(HideFromEnemy, TheCameraSeesHerFaceThroughTheBedAndTheChestKills) {
  struct Case {
    const char* how;
    bool bed;
  } cases[] = {{"bed", true}, {"chest", false}};
  for (const Case& c : cases) {
    Restart();
    BuildLevel();
    E->lostTime = 10;
    if (c.bed)
      SeenGettingIn(L.bed, {15, 0, 2.5f}, {14, 0, 0.8f}, 20);
    else
      SeenGettingIn(L.chest, {3, 0, 3.8f}, {3, 0, 1}, 0);
    int kill = c.bed ? 4 : 2;
    ASSERT_TRUE(Until([&] { return E->catchPlayerState == kill; }, 20)) << c.how;
    EyeOnHer worst = WorstViewOfHer(*engine, L, c.bed ? 5 : 4);
    EXPECT_GT(worst.clearance, 0.15f) << c.how;
    EXPECT_LT(worst.faceOffCentre, 25) << c.how;
    EXPECT_GT(worst.faceDistance, 0.5f) << c.how;
  }
}

TEST_F(HideFromEnemy, GettingInUnseenSheNeverComes) {
  L.agent->SetEnabled(false);
  E->transform().SetPositionAndRotation({9, 0, 3}, Euler(0, 180, 0));
  L.PlacePlayer({15, 0, 2.5f});  // room C, behind the closed door
  Frames(2);
  L.agent->SetEnabled(true);
  ASSERT_FALSE(E->seePlayer);
  L.bed->Interact();
  EXPECT_FALSE(E->playerHidePlace);
  Seconds(15);
  EXPECT_NE(E->searchState, 2);
  EXPECT_EQ(E->catchPlayerState, 0);
  EXPECT_FALSE(P->locked);
}

TEST_F(HideFromEnemy, LeavingWhileSheWaitsLeavesHerStandingUntilSheSeesOrHears) {
  // She reaches the bed before her blind tracking ends; the player gets out after it has.
  E->lostTime = 3;
  E->wayPointWaitTime = 4;
  SeenGettingIn(L.bed, {15, 0, 2.5f}, {14, 0, 0.8f}, 20);
  double lost = engine->time();
  ASSERT_TRUE(Until([&] { return E->searchState == 2; }, 10));
  ASSERT_LT(engine->time() - lost, E->lostTime);
  double arrived = engine->time();
  ASSERT_TRUE(Until([&] { return engine->time() - lost > E->lostTime + 0.2; }, 5));
  ASSERT_LT(engine->time() - arrived, E->wayPointWaitTime);
  EXPECT_FALSE(E->chasePlayer);
  L.bed->ExitHidePlace();  // out behind her back
  ASSERT_TRUE(Until([&] { return engine->time() - arrived > E->wayPointWaitTime + 0.1; }, 5));
  EXPECT_EQ(E->catchPlayerState, 0);
  EXPECT_TRUE(L.agent->enabled());
  EXPECT_FALSE(E->playerHidePlace);
  EXPECT_EQ(E->searchState, 2);
  EXPECT_TRUE(E->searchPlayer);
  EXPECT_FALSE(E->seePlayer);
  Vec3 at = E->transform().position();
  Seconds(5);
  EXPECT_LT(Distance(E->transform().position(), at), 0.01f) << "she stands";
  EXPECT_EQ(E->wpID, -1);

  // A noise sets her off.
  E->CallEnemy({9, 0, 3});
  EXPECT_EQ(E->searchState, 0);
  Seconds(1);
  EXPECT_GT(Distance(E->transform().position(), at), 0.5f);
}

}  // namespace
}  // namespace wh::test
