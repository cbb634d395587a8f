// Frames per second of the demo room at 1280x720 on whatever OpenGL is here (Mesa's software
// renderer on the team's machines): the scene's frame step plus drawing, finished with glFinish.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/render/windowed.h"

namespace wh {
namespace {

constexpr int kW = 1280, kH = 720;

// Runs frames of the demo room and reports the median frame rate.
void MeasureDemoRoom(benchmark::State& state, const std::function<void(Renderer&)>& present) {
  Log::SetStderr(false);
  {
    Engine engine;
    if (!engine.scenes().LoadNow("DemoRoom")) {
      state.SkipWithError("the demo room does not load");
      return;
    }
    Renderer& r = engine.service<Renderer>();
    engine.Frame();
    r.Render(kW, kH);  // warm up: shaders, meshes, textures
    glFinish();
    std::vector<double> times;
    for (auto _ : state) {
      auto t0 = std::chrono::steady_clock::now();
      engine.Frame();
      r.Render(kW, kH);
      present(r);
      glFinish();
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      state.SetIterationTime(s);
      times.push_back(s);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
      state.counters["fps_median"] = 1.0 / times[times.size() / 2];
      state.counters["draws"] = r.stats().drawCalls;
      state.counters["lights"] = r.stats().lights;
    }
    r.ReleaseGpu();
  }
  Log::SetStderr(true);
}

void BM_RenderDemoRoomOffscreen(benchmark::State& state) {
  std::string err;
  auto gl = HeadlessGl::Create(&err);
  if (!gl) {
    state.SkipWithError(("no offscreen OpenGL: " + err).c_str());
    return;
  }
  MeasureDemoRoom(state, [](Renderer&) {});
}
BENCHMARK(BM_RenderDemoRoomOffscreen)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

// The same through a real (hidden) window under X: adds the copy to the window and the swap.
void BM_RenderDemoRoomWindowed(benchmark::State& state) {
  if (!DisplayAvailable()) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  WindowConfig cfg;
  cfg.width = kW;
  cfg.height = kH;
  cfg.hidden = true;
  std::string err;
  auto win = Window::Create(cfg, &err);
  if (!win) {
    state.SkipWithError(("no window: " + err).c_str());
    return;
  }
  MeasureDemoRoom(state, [&](Renderer& r) {
    r.Present();
    win->Swap();
  });
}
BENCHMARK(BM_RenderDemoRoomWindowed)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wh
