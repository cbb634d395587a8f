// A scene in steady state allocates nothing per frame: EnemyHouse and the House, her patrolling
// with the player hidden, then chasing a player in plain view, counted by a replaced global
// operator new (on every thread, the analytics writer's included).
// With WH_ALLOC_TRACE=1 in the environment every counted allocation prints its call stack to
// stderr, to find the one that crept in.
#include <gtest/gtest.h>

#include <cstdlib>

#include "actors/enemy.h"
#include "actors/hide_place.h"
#include "actors/player_controller.h"
#include "gameplay/game_controll.h"
#include "platform/audio/audio.h"
#include "platform/core/preferences_store.h"
#include "platform/core/random.h"
#include "platform/core/sanitizer.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "services/ad_mediation.h"
#include "services/analytics_service.h"
#include "support/alloc_count.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

class SteadyFrameAllocTest : public EngineTest {
 protected:
  // The scene after the wake-up, the player free to move.
  void Start(const char* scene) {
    Audio::AllowDevice(false);
    Random::Seed(3);
    PreferencesStore::Get().SetString("TutorialPlayed", "true");
    engine->service<AdMediation>().settings.interstitial.fillRate = 0;
    LoadError err;
    ASSERT_TRUE(engine->scenes().LoadNow(scene, &err)) << err.ToString();
    auto* game = engine->FindObjectOfType<GameControll>();
    player = engine->FindObjectOfType<PlayerController>();
    ASSERT_TRUE(game && player);
    Frames(1);
    game->OkObjective();
    Seconds(8.5f);  // days screen, respawn, release
    enemy = engine->FindObjectOfType<Enemy>();
    ASSERT_TRUE(enemy && !player->locked);
    trace = std::getenv("WH_ALLOC_TRACE") != nullptr;
  }
  // Allocations of `frames` frames after `warmUp` uncounted ones. The fixture's log keeps a copy
  // of every line, which is the test's allocation, not the game's: while counting, lines are
  // only counted by level.
  long Count(int warmUp, int frames) {
    Frames(warmUp);
    struct Levels : LogSink {
      int errors = 0;
      void Write(const LogLine& l) override { errors += l.level == LogLevel::Error; }
    };
    auto levels = std::make_shared<Levels>();
    Log::RemoveSink(log);
    Log::AddSink(levels);
    TraceAllocs(trace);
    const long before = AllocCount();
    Frames(frames);
    const long allocs = AllocCount() - before;
    TraceAllocs(false);
    Log::RemoveSink(levels);
    Log::AddSink(log);
    countedErrors += levels->errors;
    return allocs;
  }
  int countedErrors = 0;
  bool trace = false;
  PlayerController* player = nullptr;
  Enemy* enemy = nullptr;
};

// Nothing allocates in steady state, not even the game's events: log lines, sounds starting,
// waits begun at patrol stops.
TEST_F(SteadyFrameAllocTest, PatrolAndChaseAllocateNothingPerFrame) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "under AddressSanitizer every sequence frame is its own allocation";
  ASSERT_NO_FATAL_FAILURE(Start("EnemyHouse"));
  constexpr long kFrames = 300;
  // Hidden in the bed, out of her sight and hearing: she walks her patrol through the rooms.
  player->hidePlace = engine->Find("Bed")->GetComponent<HidePlace>();
  player->lockedMovement = true;
  EXPECT_EQ(Count(900, kFrames), 0) << "patrolling";
  EXPECT_FALSE(enemy->seePlayer);
  // In plain view but never in reach: a new path to the player every frame.
  player->hidePlace = nullptr;
  enemy->catchDistance = 0;
  player->transform().SetPosition({7.5f, 1, 4.5f});
  enemy->transform().SetPositionAndRotation({10.5f, 0, 1.5f}, Euler(0, -45, 0));
  EXPECT_EQ(Count(60, kFrames), 0) << "chasing";
  EXPECT_TRUE(enemy->seePlayer);
  EXPECT_EQ(Errors() + countedErrors, 0);
}

// The House adds the HUD's task list, the story's triggers and cutscene hooks, flickering lamps
// and the rooms' ambience to her chase and patrol. Her first patrol frames fill caches that stay
// (glyphs of the captions' text, the animation bindings of doors she opens first): the warm-up
// covers them.
TEST_F(SteadyFrameAllocTest, TheHouseChasedAndPatrolledAllocatesNothingPerFrame) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "under AddressSanitizer every sequence frame is its own allocation";
  ASSERT_NO_FATAL_FAILURE(Start("House"));
  constexpr long kFrames = 300;
  // Her in front of the player at the wake-up place, in plain view, never in reach.
  enemy->catchDistance = 0;
  player->lockedMovement = true;
  const Vec3 at = player->transform().position();
  enemy->transform().SetPositionAndRotation(at + Vec3{3, -1, 0}, Euler(0, -90, 0));
  EXPECT_EQ(Count(60, kFrames), 0) << "chasing";
  EXPECT_TRUE(enemy->seePlayer);
  // Hidden: she loses the player, searches, and walks her patrol through the house.
  auto hides = engine->FindObjectsOfType<HidePlace>();
  ASSERT_FALSE(hides.empty());
  player->hidePlace = hides.front();
  EXPECT_EQ(Count(1200, kFrames), 0) << "patrolling";
  EXPECT_FALSE(enemy->seePlayer);
  EXPECT_EQ(Errors() + countedErrors, 0);
}

// The player walking in circles through the house, her after him: footsteps on each floor, the
// torch and hand swaying, the rays through the walls from a moving ear. The first ten seconds
// fill the glyphs of the captions that come up.
TEST_F(SteadyFrameAllocTest, TheHouseWalkedThroughAllocatesNothingPerFrame) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "under AddressSanitizer every sequence frame is its own allocation";
  ASSERT_NO_FATAL_FAILURE(Start("House"));
  enemy->catchDistance = 0;
  const Vec3 at = player->transform().position();
  enemy->transform().SetPositionAndRotation(at + Vec3{0, -1, 3}, Euler(0, 180, 0));
  Input& in = Input::Get();
  in.SetAxis("Vertical", 1);
  in.SetAxis("Mouse X", 1.5f);
  EXPECT_EQ(Count(600, 300), 0) << "walking";
  in.SetAxis("Vertical", 0);
  in.SetAxis("Mouse X", 0);
  EXPECT_EQ(Errors() + countedErrors, 0);
}

// Logging an analytics event only queues it: the game's thread allocates nothing for it, with or
// without a parameter, once the queue has grown (the writer thread stores it).
TEST_F(SteadyFrameAllocTest, LoggingAnalyticsEventsAllocatesNothingOnTheGamesThread) {
  Restart(true);
  AnalyticsService& analytics = engine->service<AnalyticsService>();
  long mine = 0;
  for (int frame = 0; frame < 120; ++frame) {
    const long before = AllocCountHere();
    for (int i = 0; i < 20; ++i) {
      analytics.LogEvent("GameOver");
      analytics.LogEvent("Task_1_Start", "day", i);
      analytics.LogEvent("progress", "percent", 0.4);
    }
    Frames(1);
    if (frame >= 60) mine += AllocCountHere() - before;
    analytics.Flush();  // the writer's batch is back as the queue's storage
  }
  EXPECT_EQ(mine, 0);
  EXPECT_EQ(analytics.pending(), 0u);
  EXPECT_EQ(Errors(), 0);
}

}  // namespace
}  // namespace wh::test
