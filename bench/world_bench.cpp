// Per-frame cost of the interaction ray's step in the Hands room, in microseconds: aimed at an
// item (the name printed, the outline on, the button lit) and at nothing (the prompts hidden).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "frame_step.h"
#include "gameplay/game_controll.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/scene.h"
#include "world/interact.h"

namespace wh {
namespace {

struct Room {
  Engine engine;
  Interact* interact = nullptr;

  Room() {
    Log::SetStderr(false);
    Audio::AllowDevice(false);
    PreferencesStore::Get().SetString("TutorialPlayed", "true");
    if (!engine.scenes().LoadNow("Hands")) std::abort();
    GameControll* game = engine.FindObjectOfType<GameControll>();
    engine.Frame();
    game->OkObjective();
    engine.RunFor(8.5f);  // days screen, respawn, release
    interact = engine.FindObjectOfType<Interact>();
    if (!interact) std::abort();
  }
  // Turns the ray with one of its clips ("AimHammer") or, with none, up at the empty dark.
  void Aim(const char* clip) {
    Animation* turn = interact->GetComponent<Animation>();
    if (clip)
      turn->Play(clip);
    else
      interact->transform().SetLocalEulerAngles({-70, 0, 0});
    engine.RunFrames(3);
  }
};

void BM_InteractStepAimedAtAnItem(benchmark::State& state) {
  Room r;
  r.Aim("AimHammer");
  if (!r.interact->RayCastCheck()) std::abort();
  Measure(state, r.engine, r.interact, [&] { r.interact->Step(); });
  state.SetLabel("the hammer on the shelf of the Hands room");
}
BENCHMARK(BM_InteractStepAimedAtAnItem)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_InteractStepWithoutATarget(benchmark::State& state) {
  Room r;
  r.Aim(nullptr);
  if (r.interact->RayCastCheck()) std::abort();
  Measure(state, r.engine, r.interact, [&] { r.interact->Step(); });
  state.SetLabel("looking up at nothing in the Hands room");
}
BENCHMARK(BM_InteractStepWithoutATarget)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wh
