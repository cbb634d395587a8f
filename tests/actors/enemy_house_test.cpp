// The real EnemyHouse scene, headless: the wake-up can be survived (she never sees the player
// before the player is released), a player who stays still is found by her patrol rather than
// at once, and her patrol takes her through every room.
#include <gtest/gtest.h>

#include <set>

#include "actors/enemy.h"
#include "actors/hide_place.h"
#include "actors/player_controller.h"
#include "gameplay/game_controll.h"
#include "platform/core/preferences_store.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "services/ad_mediation.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

class EnemyHouseTest : public EngineTest {
 protected:
  // A new game after the tutorial was played: the objective panel's OK starts the wake-up.
  void Start(uint64_t seed) {
    Restart();
    log->lines.clear();
    Random::Seed(seed);
    PreferencesStore::Get().SetString("TutorialPlayed", "true");
    engine->service<AdMediation>().settings.interstitial.fillRate = 0;  // no ad after a death
    LoadError err;
    ASSERT_TRUE(engine->scenes().LoadNow("EnemyHouse", &err)) << err.ToString();
    game = engine->FindObjectOfType<GameControll>();
    P = engine->FindObjectOfType<PlayerController>();
    ASSERT_TRUE(game && P);
    E = game->enemy.get();
    Frames(1);
    game->OkObjective();
  }
  // Runs frames until `done` holds or `seconds` pass; true when it held. `each` runs every frame.
  template <class F, class G>
  bool Until(F done, float seconds, G each) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return true;
      Frames(1);
      each();
    }
    return done();
  }
  template <class F>
  bool Until(F done, float seconds) {
    return Until(done, seconds, [] {});
  }
  // The way point her first leg after the latest wake-up went to.
  std::string FirstLeg() const {
    std::string leg;
    bool reset = false;
    for (auto& l : log->lines) {
      if (l.text == "Enemy: catch reset") reset = true, leg.clear();
      if (reset && leg.empty() && l.text.rfind("Enemy: patrols to ", 0) == 0)
        leg = l.text.substr(18);
    }
    return leg;
  }
  static char Room(const std::string& wayPoint, Engine& e) {
    GameObject* point = e.Find(wayPoint);
    if (!point) return '?';  // no leg at all
    float x = point->transform.position().x;
    return x < 6 ? 'A' : x < 12 ? 'B' : 'C';
  }

  GameControll* game = nullptr;
  PlayerController* P = nullptr;
  Enemy* E = nullptr;
};

// Each wake-up, over all the days of a game and several games: while the player is locked on
// the floor she is out of sight. After the release the test walks the player into her view, so
// that each day ends and the next wake-up comes.
TEST_F(EnemyHouseTest, AfterEveryWakeUpSheDoesNotSeeThePlayerBeforeTheRelease) {
  std::set<char> firstLegRooms;
  for (uint64_t seed : {1, 2, 3, 4, 5, 6, 7, 8}) {
    Start(seed);
    int wakeUps = 0;
    while (game->lifeCount > 0 && !game->gameOverPanel->activeSelf() && wakeUps < 3) {
      // Days screen, then her respawn: from then on until the release she must not see.
      ASSERT_TRUE(Until(
          [&] {
            return E->gameObject()->activeInHierarchy() && E->catchPlayerState == 0 &&
                   log->Contains("Enemy: catch reset");
          },
          15))
          << "seed " << seed;
      ASSERT_TRUE(P->locked);
      double woke = engine->time();
      bool seen = false;
      ASSERT_TRUE(Until([&] { return !P->locked; }, 6, [&] { seen = seen || E->seePlayer; }))
          << "seed " << seed << ": never released";
      EXPECT_NEAR(engine->time() - woke, 4.5, 0.1);
      EXPECT_FALSE(seen) << "seed " << seed << ", wake-up " << wakeUps + 1
                         << ": she saw the player before the release (first leg to " << FirstLeg()
                         << ")";
      EXPECT_FALSE(E->seePlayer || E->chasePlayer) << "seed " << seed;
      firstLegRooms.insert(Room(FirstLeg(), *engine));
      ++wakeUps;
      log->lines.clear();

      // The day ends: the player stands in front of her, in reach.
      Transform& self = E->transform();
      Vec3 ahead = self.forward();
      ahead.y = 0;
      P->transform().SetPosition(self.position() + ahead.normalized() * 1.0f + Vec3{0, 1, 0});
      ASSERT_TRUE(Until([&] { return E->catchPlayerState == 2; }, 5)) << "seed " << seed;
    }
    EXPECT_EQ(wakeUps, 3) << "seed " << seed;
  }
  // The seeds sent her first leg into every room, the player's own included.
  EXPECT_EQ(firstLegRooms, (std::set<char>{'A', 'B', 'C'}));
}

// A player who lies still after the release is not dead at once: she is far away, on a patrol
// leg, not chasing, and finds the player only when her patrol brings her there.
TEST_F(EnemyHouseTest, AStillPlayerIsFoundByHerPatrolNotAtTheWakeUp) {
  int survivedTen = 0, found = 0;
  for (uint64_t seed : {1, 2, 3, 4, 5, 6}) {
    Start(seed);
    ASSERT_TRUE(Until(
        [&] {
          return E->catchPlayerState == 0 && log->Contains("Enemy: catch reset") && !P->locked;
        },
        15));
    EXPECT_FALSE(E->seePlayer || E->chasePlayer || E->searchPlayer) << "seed " << seed;
    EXPECT_NE(E->wpID, -1) << "seed " << seed;
    EXPECT_GT(E->transform().position().x, 6) << "seed " << seed << ": in the player's room";
    double released = engine->time();
    // Until she sees the player she only patrols: no chase, no search, nothing to investigate.
    bool onlyPatrolled = true;
    bool seen = Until([&] { return E->seePlayer; }, 60,
                      [&] {
                        onlyPatrolled = onlyPatrolled &&
                                        (E->seePlayer || (!E->chasePlayer && !E->searchPlayer &&
                                                          E->lastSawPoint == Vec3::zero()));
                      });
    EXPECT_TRUE(onlyPatrolled) << "seed " << seed;
    if (seen) {
      ++found;
      double after = engine->time() - released;
      EXPECT_GT(after, 1.5) << "seed " << seed;
      if (after > 10) ++survivedTen;
    } else {
      ++survivedTen;
    }
  }
  EXPECT_GT(survivedTen, 0);
  EXPECT_GT(found, 0);
}

// Her way points lie in all three rooms and she reaches each room's (the player hidden from her).
TEST_F(EnemyHouseTest, HerPatrolReachesEveryRoom) {
  Start(9);
  ASSERT_TRUE(Until([&] { return !P->locked; }, 15));
  P->hidePlace = engine->Find("Bed")->GetComponent<HidePlace>();
  std::set<char> reached;
  Until([&] { return reached.size() == 3; }, 180,
        [&] {
          if (E->wpID > 0 && Distance(E->transform().position(),
                                      E->wayPoints[E->wpID]->transform.position()) < 0.7f)
            reached.insert(Room(E->wayPoints[E->wpID]->name, *engine));
        });
  EXPECT_EQ(reached, (std::set<char>{'A', 'B', 'C'}));
  P->hidePlace.reset();
}

}  // namespace
}  // namespace wh::test
