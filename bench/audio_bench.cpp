// Per-frame cost of the audio service with 64 sources playing, moving around the listener.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "platform/audio/audio.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"

namespace {

void BM_Audio64Sources(benchmark::State& state) {
  setenv("ALSOFT_DRIVERS", "null", 0);  // never a real sound card
  wh::Log::SetStderr(false);
  // Set before the engine exists, so that its audio service starts under this choice: argument 1
  // allows a device, 0 forbids it.
  wh::Audio::AllowDevice(state.range(0) == 1);
  {
    wh::Engine engine;
    auto clip = std::make_shared<wh::AudioClip>();
    clip->frequency = 22050;
    // One second of sound at 22,050 samples a second; the sources loop it, so they outlast any
    // number of iterations.
    clip->samples.assign(22050, 1000);
    engine.CreateObject("Ear")->AddComponent<wh::AudioListener>();
    std::vector<wh::AudioSource*> sources;
    for (int i = 0; i < 64; ++i) {
      auto* s = engine.CreateObject("S" + std::to_string(i))->AddComponent<wh::AudioSource>();
      s->clip = clip;
      s->loop = true;
      s->spatialBlend = 1.f;
      s->Play();
      sources.push_back(s);
    }
    wh::Audio& audio = engine.service<wh::Audio>();
    float t = 0;
    for (auto _ : state) {
      // The index shifts the phase in x only: at any moment the sources share one z and spread
      // over x from -5 to 5.
      t += 0.016f;
      for (size_t i = 0; i < sources.size(); ++i)
        sources[i]->transform().SetPosition({std::sin(t + float(i)) * 5, 0, std::cos(t) * 5});
      engine.Frame();
      benchmark::DoNotOptimize(audio.playing().size());
    }
    state.counters["voices"] = double(audio.playing().size());
    state.SetLabel(audio.deviceOpen() ? "null device" : "no device");
  }
  // The engine's block has ended by now, so restoring these process-wide settings affects only
  // later benchmarks.
  wh::Audio::AllowDevice(true);
  wh::Log::SetStderr(true);
}
BENCHMARK(BM_Audio64Sources)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
