// Analytics under a burst: the cost of logging 10,000 events in one frame (microseconds per
// event; goal under 5) and the frames while the writer thread stores them (goal: every frame
// under 0.5 ms of the main thread's own time; the wall-clock longest also counts other programs
// on the machine). The median, p99 and longest frame are reported.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "services/analytics_service.h"

namespace wh {
namespace {

constexpr int kBurst = 10000;

struct Store {
  std::string dir;
  std::unique_ptr<Engine> engine;
  Store() {
    Log::SetStderr(false);
    dir = (std::filesystem::temp_directory_path() /
           ("wh-bench-analytics-" + std::to_string(getpid())))
              .string();
    std::filesystem::remove_all(dir);
    EngineOptions o;
    o.dataDir = dir;
    engine = std::make_unique<Engine>(o);
    AnalyticsService::Get().LogEvent("warm_up");
    engine->Frame();
    AnalyticsService::Get().Flush();  // the store is open
  }
  ~Store() {
    engine.reset();
    std::filesystem::remove_all(dir);
  }
};

void BM_AnalyticsLogEvent(benchmark::State& state) {
  Store s;
  AnalyticsService& a = AnalyticsService::Get();
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBurst; ++i) a.LogEvent("Task_" + std::to_string(i % 20 + 1) + "_Start");
    total +=
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    a.Flush();
    state.ResumeTiming();
  }
  state.counters["us_per_event"] = total / (static_cast<double>(state.iterations()) * kBurst);
}
BENCHMARK(BM_AnalyticsLogEvent)->Unit(benchmark::kMillisecond);

// The thread's own CPU time, which other programs on a busy machine do not inflate.
double CpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void BM_AnalyticsFlushFrames(benchmark::State& state) {
  Store s;
  AnalyticsService& a = AnalyticsService::Get();
  double longest = 0, longestCpu = 0;
  std::vector<double> all;
  long frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kBurst; ++i) a.LogEvent("GameOver", "day", i);
    state.ResumeTiming();
    while (a.pending() > 0) {
      double c0 = CpuUs();
      auto t0 = std::chrono::steady_clock::now();
      s.engine->Frame();
      double us =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      longestCpu = std::max(longestCpu, CpuUs() - c0);
      longest = std::max(longest, us);
      all.push_back(us);
      ++frames;
    }
  }
  std::sort(all.begin(), all.end());
  state.counters["longest_frame_us"] = longest;
  state.counters["longest_frame_cpu_us"] = longestCpu;
  if (!all.empty()) {
    state.counters["median_frame_us"] = all[all.size() / 2];
    state.counters["p99_frame_us"] = all[all.size() * 99 / 100];
  }
  state.counters["frames_per_burst"] = static_cast<double>(frames) / state.iterations();
}
BENCHMARK(BM_AnalyticsFlushFrames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wh
