// The main menu: the time from starting the game to its first drawn frame, and what a frame of
// the menu costs (its panels drawn on whatever OpenGL is here). The start is a whole process:
//   xvfb-run -a build/release/wakehouse-bench --benchmark_filter=Menu
// runs `wakehouse --scene MainMenu --frames 1` in a window and times it to its exit (the splash
// skipped; shutting down is included, so the first frame comes a little earlier).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/render/windowed.h"
#include "platform/ui/button.h"

extern char** environ;

namespace wh {
namespace {

void Report(benchmark::State& state, std::vector<double>& s) {
  if (s.empty()) return;
  std::sort(s.begin(), s.end());
  state.counters["median_ms"] = s[s.size() / 2] * 1000;
  state.counters["p99_ms"] = s[std::min(s.size() - 1, s.size() * 99 / 100)] * 1000;
}

void BM_MenuStartToFirstFrame(benchmark::State& state) {
  if (!DisplayAvailable()) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  std::string game =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "wakehouse").string();
  if (!std::filesystem::exists(game)) {
    state.SkipWithError("no wakehouse beside the benchmark");
    return;
  }
  std::string tmpl = (std::filesystem::temp_directory_path() / "wh-menu-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    state.SkipWithError("no scratch folder");
    return;
  }
  std::vector<std::string> args = {game, "--scene",    "MainMenu", "--frames",
                                   "1",  "--data-dir", tmpl};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<double> times;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, game.c_str(), &fa, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("the game could not be started");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the game did not end cleanly");
      break;
    }
    state.SetIterationTime(s);
    times.push_back(s);
  }
  posix_spawn_file_actions_destroy(&fa);
  std::filesystem::remove_all(tmpl);
  Report(state, times);
}
BENCHMARK(BM_MenuStartToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One frame of the menu at 1280x720: the frame step and the drawing, finished with glFinish. Arg
// 0: the main panel; 1: the character selection with the stage behind it.
void BM_MenuFrame(benchmark::State& state) {
  std::string err;
  auto gl = HeadlessGl::Create(&err);
  if (!gl) {
    state.SkipWithError(("no offscreen OpenGL: " + err).c_str());
    return;
  }
  Log::SetStderr(false);
  {
    Engine engine;
    if (!engine.scenes().LoadNow("MainMenu")) {
      state.SkipWithError("the menu does not load");
      Log::SetStderr(true);
      return;
    }
    engine.Frame();
    if (state.range(0) == 1)
      engine.Find("UI/MainMenu/Panel/NewGame")->GetComponent<Button>()->Press();
    Renderer& r = engine.service<Renderer>();
    for (int i = 0; i < 30; ++i) {
      engine.Frame();
      r.Render(1280, 720);
      glFinish();
    }
    std::vector<double> times;
    for (auto _ : state) {
      auto t0 = std::chrono::steady_clock::now();
      engine.Frame();
      r.Render(1280, 720);
      glFinish();
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      state.SetIterationTime(s);
      times.push_back(s);
    }
    Report(state, times);
    r.ReleaseGpu();
  }
  Log::SetStderr(true);
}
BENCHMARK(BM_MenuFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wh
