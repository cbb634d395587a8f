// Per-frame cost of the enemy's and the player's step in the EnemyHouse scene, in microseconds.
// Each iteration runs one whole engine frame with the measured component switched off, then
// times that component's step on its own; the counters give the median and the 99th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/enemy.h"
#include "actors/hide_place.h"
#include "actors/player_controller.h"
#include "frame_step.h"
#include "gameplay/game_controll.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"

namespace wh {
namespace {

struct House {
  Engine engine;
  PlayerController* player = nullptr;
  Enemy* enemy = nullptr;

  explicit House(const char* scene = "EnemyHouse") {
    Log::SetStderr(false);
    Audio::AllowDevice(false);
    Random::Seed(3);
    // A played tutorial and a new game: the objective panel's OK starts the usual wake-up.
    PreferencesStore::Get().SetString("TutorialPlayed", "true");
    if (!engine.scenes().LoadNow(scene)) std::abort();
    player = engine.FindObjectOfType<PlayerController>();
    GameControll* game = engine.FindObjectOfType<GameControll>();
    engine.Frame();
    game->OkObjective();
    engine.RunFor(8.5f);  // days screen, respawn, release
    enemy = engine.FindObjectOfType<Enemy>();
    if (!player || !enemy || player->locked) std::abort();
  }
};

void BM_EnemyStepPatrolling(benchmark::State& state) {
  House h;
  // Hidden in the bed, out of her sight and hearing: the sight rays, the door ray and the patrol
  // legs through every room.
  h.player->hidePlace = h.engine.Find("Bed")->GetComponent<HidePlace>();
  h.player->lockedMovement = true;
  int seen = 0;
  Measure(state, h.engine, h.enemy, [&] {
    h.enemy->Update();
    seen += h.enemy->seePlayer;
  });
  state.counters["seeing"] = benchmark::Counter(seen, benchmark::Counter::kAvgIterations);
  state.SetLabel("patrol in the EnemyHouse scene");
}
BENCHMARK(BM_EnemyStepPatrolling)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_EnemyStepChasing(benchmark::State& state) {
  House h;
  // In plain view but never in reach: a new path to the player every frame.
  h.enemy->catchDistance = 0;
  h.player->transform().SetPosition({7.5f, 1, 4.5f});
  h.player->lockedMovement = true;
  h.enemy->transform().SetPositionAndRotation({10.5f, 0, 1.5f}, Euler(0, -45, 0));
  int seen = 0;
  Measure(state, h.engine, h.enemy, [&] {
    h.enemy->Update();
    seen += h.enemy->seePlayer;
  });
  state.counters["seeing"] = benchmark::Counter(seen, benchmark::Counter::kAvgIterations);
  state.SetLabel("chase in the EnemyHouse scene");
}
BENCHMARK(BM_EnemyStepChasing)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PlayerStepWalkingAndLooking(benchmark::State& state) {
  House h;
  h.enemy->gameObject()->SetActive(false);
  Input& in = Input::Get();
  in.SetAxis("Vertical", 1);
  in.SetAxis("Horizontal", 0.3f);
  in.SetAxis("Mouse X", 1.5f);  // walking in circles through room A
  in.SetAxis("Mouse Y", 0.05f);
  Measure(state, h.engine, h.player, [&] { h.player->Update(); });
  state.SetLabel("walking and turning in the EnemyHouse scene");
}
BENCHMARK(BM_PlayerStepWalkingAndLooking)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Whole frames with N enemies chasing a player they can see and never reach: frame cost per
// enemy and allocations per frame. The first enemy is the scene's, the others her clones.
void BM_SweepChasingEnemies(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  House h;
  h.player->transform().SetPosition({7.5f, 1, 4.5f});
  h.player->lockedMovement = true;
  std::vector<Enemy*> enemies{h.enemy};
  for (int i = 1; i < n; ++i)
    enemies.push_back(h.engine.scenes().Clone(h.enemy->gameObject())->GetComponent<Enemy>());
  for (int i = 0; i < n; ++i) {
    enemies[size_t(i)]->catchDistance = 0;
    // Spread over the far room, all facing the player.
    enemies[size_t(i)]->transform().SetPositionAndRotation(
        {10.5f + float(i % 8) * 0.6f, 0, 1.2f + float(i / 8) * 0.45f}, Euler(0, -60, 0));
  }
  h.engine.RunFrames(30);
  int seeing = 0;
  for (Enemy* e : enemies) seeing += e->seePlayer;
  state.counters["us_per_enemy"] = MeasureFrames(state, h.engine) / n;
  state.counters["seeing"] = seeing;
  state.SetLabel(std::to_string(n) + " chasing");
}
BENCHMARK(BM_SweepChasingEnemies)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// The whole House's frame with her chasing the player: median and 99th percentile of
// engine.Frame() as a headless run steps it.
void BM_HouseFrameChasing(benchmark::State& state) {
  House h("House");
  h.enemy->catchDistance = 0;
  h.player->lockedMovement = true;
  // Her in front of the player, in plain view.
  const Vec3 at = h.player->transform().position();
  h.enemy->transform().SetPositionAndRotation(at + Vec3{0, -1, 3}, Euler(0, 180, 0));
  h.engine.RunFrames(30);
  MeasureFrames(state, h.engine);
  state.counters["seeing"] = h.enemy->seePlayer;
  state.SetLabel("House scene, her chasing");
}
BENCHMARK(BM_HouseFrameChasing)->Unit(benchmark::kMicrosecond);

// The same with the player walking in circles and turning, as a player (or the bot) does: the
// player's capsule, camera, hand and torch move every frame, and the rays through the walls
// for each sound come from a moving ear.
void BM_HouseFrameChasingWalking(benchmark::State& state) {
  House h("House");
  h.enemy->catchDistance = 0;
  const Vec3 at = h.player->transform().position();
  h.enemy->transform().SetPositionAndRotation(at + Vec3{0, -1, 3}, Euler(0, 180, 0));
  Input& in = Input::Get();
  in.SetAxis("Vertical", 1);
  in.SetAxis("Mouse X", 1.5f);
  h.engine.RunFrames(30);
  MeasureFrames(state, h.engine);
  in.SetAxis("Vertical", 0);
  in.SetAxis("Mouse X", 0);
  state.counters["seeing"] = h.enemy->seePlayer;
  state.SetLabel("House scene, the player walking in circles, her after him");
}
BENCHMARK(BM_HouseFrameChasingWalking)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wh
