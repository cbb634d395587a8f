// Frame times of the demo room and the house at 1280x720 on whatever OpenGL is here (Mesa's
// software renderer on the team's machines): the scene's frame step plus drawing, finished with
// glFinish. Reports the median and the 99th percentile, and the 3D resolution scale the renderer
// settled on. Measure a small machine pinned to two cores:
//   LP_NUM_THREADS=2 taskset -c 0,1 build/release/wakehouse-bench --benchmark_filter=Render
// WAKEHOUSE_RENDER_SCALE=1 pins the scale (what a frame at full resolution costs). Each runs at
// the three quality presets (quality:0 Low, 1 Medium, 2 High); the house runs in each of its
// rooms (--benchmark_filter='RenderHouseWindowed/room:6/' for one). WAKEHOUSE_BENCH_SHOT=FILE.png
// writes the last frame of each run there (to see what was measured).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "platform/animation/timeline_player.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/render/windowed.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_builder.h"

namespace wh {
namespace {

constexpr int kW = 1280, kH = 720;

// CPU time of the whole process (the renderer's threads included): on a busy machine the wall
// time of a frame says as much about the neighbours as about us.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct SceneRun {
  const char* scene;
  // Called once after loading (to get past the start of play), then before every frame.
  std::function<void(Engine&)> setUp;
  std::function<void(Engine&, int frame)> step;
};

// Argument `qualityArg` of the benchmark is the quality preset: 0 Low, 1 Medium, 2 High.
void Measure(benchmark::State& state, const SceneRun& run,
             const std::function<void(Renderer&)>& present, int qualityArg) {
  const int64_t quality = state.range(qualityArg);
  Log::SetStderr(false);
  {
    Engine engine;
    if (!engine.scenes().LoadNow(run.scene)) {
      state.SkipWithError("the scene does not load");
      Log::SetStderr(true);
      return;
    }
    Renderer& r = engine.service<Renderer>();
    r.SetQuality(static_cast<Quality>(quality), false);
    if (const char* pin = std::getenv("WAKEHOUSE_RENDER_SCALE")) r.resolution.Pin(std::atof(pin));
    if (run.setUp) run.setUp(engine);
    engine.Frame();
    // Warm up: shaders, meshes, textures, and the resolution scale finding its level.
    for (int i = 0; i < 60; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      r.Render(kW, kH);
      glFinish();
      if (!r.stats().sceneCovered)
        r.resolution.Update(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::vector<double> times;
    int frame = 0;
    double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
      auto t0 = std::chrono::steady_clock::now();
      if (run.step) run.step(engine, frame++);
      engine.Frame();
      r.Render(kW, kH);
      present(r);
      glFinish();
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (!r.stats().sceneCovered) r.resolution.Update(s);
      state.SetIterationTime(s);
      times.push_back(s);
    }
    double cpu = ProcessCpuSeconds() - cpu0;
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
      state.counters["cpu_ms"] = cpu * 1000 / static_cast<double>(times.size());
      auto at = [&](double q) {
        return times[std::min(times.size() - 1, static_cast<size_t>(q * times.size()))];
      };
      state.counters["median_ms"] = at(0.5) * 1000;
      state.counters["p99_ms"] = at(0.99) * 1000;
      state.counters["fps_median"] = 1.0 / at(0.5);
      state.counters["scale"] = r.resolution.scale();
      state.counters["draws"] = r.stats().drawCalls;
      state.counters["meshes"] = r.stats().meshesDrawn;
      state.counters["lights"] = r.stats().lights;
      state.counters["shadow_casters"] = r.stats().shadowCasters;
    }
    if (const char* shot = std::getenv("WAKEHOUSE_BENCH_SHOT")) r.SaveScreenshot(shot);
    r.ReleaseGpu();
  }
  Log::SetStderr(true);
}

const SceneRun kDemoRoom{"DemoRoom", nullptr, nullptr};

// The house after the wake-up with the old woman away, the player turning on the spot so that
// every wall, the furniture and the lamps pass through the view.
const SceneRun kEnemyHouse{"EnemyHouse",
                           [](Engine& e) {
                             e.RunFor(9);
                             if (GameObject* enemy = e.Find("Enemy")) enemy->SetActive(false);
                           },
                           [](Engine& e, int frame) {
                             if (GameObject* p = e.Find("Player"))
                               p->transform.SetPositionAndRotation(
                                   {3, 1, 3}, Euler(0, static_cast<float>(frame) * 1.2f, 0));
                           }};

// The generated house, room by room: the player stands in the middle of the room (state.range(0)
// in kHouseRooms) turning on the spot, the old woman away. The busiest room is the one the
// default preset has to hold 60 fps in.
struct HouseRoom {
  const char* name;
  Vec3 stand;  // where the player stands (the body's centre, a metre above the floor)
};
const HouseRoom kHouseRooms[] = {
    {"LivingRoom", {3, 1, 3}},      {"Hall", {8, 1, 3}},
    {"Kitchen", {13, 1, 3}},        {"Library", {3, 1, 11}},
    {"Stairwell", {8, 1, 10}},      {"Bathroom", {11.2f, 1, 11}},
    {"Bedroom", {3, 4, 3}},         {"KidsRoom", {8.2f, 4, 3}},
    {"Loft", {13, 4, 3}},           {"GuestRoom", {13, 4, 11}},
    {"Cellar", {12.5f, -2, 11.5f}},
};

SceneRun HouseRun(int room) {
  Vec3 at = kHouseRooms[room].stand;
  return {"House",
          [](Engine& e) {
            // Past the wake-up and its cutscene (skipped, as a player may), so that the view is
            // the player's.
            e.RunFor(9);
            for (TimelinePlayer* t : e.FindObjectsOfType<TimelinePlayer>())
              if (t->isPlaying()) t->Skip();
            e.RunFor(1);
            // The objective's panel comes next; OK shows once its text is typed.
            for (int i = 0; i < 40; ++i, e.RunFor(0.5f))
              if (GameObject* ok = e.Find("HUD/MainObjectivePanel/Frame/OK");
                  ok && ok->activeInHierarchy()) {
                if (auto* b = ok->GetComponent<Button>()) b->Press();
                break;
              }
            e.RunFor(1);
            if (GameObject* enemy = e.Find("Enemy")) enemy->SetActive(false);
          },
          [at](Engine& e, int frame) {
            if (GameObject* p = e.Find("Player"))
              p->transform.SetPositionAndRotation(at,
                                                  Euler(0, static_cast<float>(frame) * 1.2f, 0));
          }};
}

void Offscreen(benchmark::State& state, const SceneRun& run, int qualityArg = 0) {
  std::string err;
  auto gl = HeadlessGl::Create(&err);
  if (!gl) {
    state.SkipWithError(("no offscreen OpenGL: " + err).c_str());
    return;
  }
  Measure(
      state, run, [](Renderer&) {}, qualityArg);
}

// Through a real (hidden) window under X: adds the copy to the window and the swap.
void Windowed(benchmark::State& state, const SceneRun& run, int qualityArg = 0) {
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
  Measure(
      state, run,
      [&](Renderer& r) {
        r.presentToWindow = true;  // as the game's window loop draws
        r.Present();
        win->Swap();
      },
      qualityArg);
}

void BM_RenderDemoRoomOffscreen(benchmark::State& s) {
  Offscreen(s, kDemoRoom);
}
void BM_RenderDemoRoomWindowed(benchmark::State& s) {
  Windowed(s, kDemoRoom);
}
void BM_RenderEnemyHouseOffscreen(benchmark::State& s) {
  Offscreen(s, kEnemyHouse);
}
void BM_RenderEnemyHouseWindowed(benchmark::State& s) {
  Windowed(s, kEnemyHouse);
}
void BM_RenderHouseWindowed(benchmark::State& s) {
  s.SetLabel(kHouseRooms[s.range(0)].name);
  Windowed(s, HouseRun(static_cast<int>(s.range(0))), 1);
}
// The Hall under an opaque panel over the whole screen (a menu's backdrop, a full-screen ad):
// what is left of a frame is the interface.
void BM_RenderHouseUnderAPanelWindowed(benchmark::State& s) {
  SceneRun run = HouseRun(1);
  run.setUp = [base = run.setUp](Engine& e) {
    base(e);
    GameObject* panel = e.CreateObject("BenchPanel");
    panel->AddComponent<Canvas>()->sortingOrder = 30000;
    PlaceRect(panel, {0, 0}, {1, 1});
    panel->AddComponent<Image>()->color = {0.08f, 0.08f, 0.12f, 1};
  };
  Windowed(s, run);
}
BENCHMARK(BM_RenderHouseUnderAPanelWindowed)
    ->ArgName("quality")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderHouseWindowed)
    ->ArgNames({"room", "quality"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kHouseRooms) - 1, 1), {0, 1, 2}})
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderDemoRoomOffscreen)
    ->ArgName("quality")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderDemoRoomWindowed)
    ->ArgName("quality")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderEnemyHouseOffscreen)
    ->ArgName("quality")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderEnemyHouseWindowed)
    ->ArgName("quality")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wh
