// A story cutscene's per-frame cost while it plays: the police cutscene of the story's test level
// (its timeline of camera, actor, bone, fade, sound, flag and subtitle tracks, and its watcher's
// skip check), looped so that every frame is one of a playing cutscene. Goal: under 50 us.
#include <benchmark/benchmark.h>

#include "gameplay/cutscene_callback.h"
#include "gameplay/cutscene_manager.h"
#include "platform/animation/timeline_player.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/scene.h"

namespace wh {
namespace {

void BM_PoliceCutscenePlaying(benchmark::State& state) {
  Log::SetStderr(false);
  {
    Engine engine;
    engine.prefs().SetString("TutorialPlayed", "true");
    if (!engine.scenes().LoadNow("StoryRoom")) {
      state.SkipWithError("StoryRoom did not load");
      return;
    }
    engine.RunFrames(2);
    GameObject* cut = engine.Find("PoliceCutscene");
    auto* timeline = cut->GetComponent<TimelinePlayer>();
    auto* watcher = cut->GetComponent<CutsceneCallback>();
    timeline->wrap = TimelineWrap::Loop;
    engine.Find("Cutscenes")->GetComponent<CutsceneManager>()->PoliceCutscene();
    engine.Frame();
    for (auto _ : state) {
      watcher->Update();
      timeline->Animate(1 / 60.f, 1 / 60.f);
    }
    state.counters["cutscene_s"] = timeline->time;
  }
  Log::SetStderr(true);
}
BENCHMARK(BM_PoliceCutscenePlaying)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wh
