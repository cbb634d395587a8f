// Per-frame cost of the enemy's and the player's step in the EnemyHouse scene, in microseconds.
// Each iteration runs one whole engine frame with the measured component switched off, then
// times that component's step on its own; the counters give the median and the 99th percentile.
#include <benchmark/benchmark.h>

#include <cstdlib>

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

  House() {
    Log::SetStderr(false);
    Audio::AllowDevice(false);
    Random::Seed(3);
    // A played tutorial and a new game: the objective panel's OK starts the usual wake-up.
    PreferencesStore::Get().SetString("TutorialPlayed", "true");
    if (!engine.scenes().LoadNow("EnemyHouse")) std::abort();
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

}  // namespace
}  // namespace wh
