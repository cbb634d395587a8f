// Navigation speed in a 10-room level: nearest-point queries, paths across the level, the
// mesh build and the load from the cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/navigation/nav_mesh.h"
#include "support/physics_level.h"

namespace {

using Clock = std::chrono::steady_clock;

// The same seed gives the same points on every run, so timings compare like with like. Points lie
// about 0.5 to 29.5 in x, 0 to 1.5 in y and 0.5 to 11.5 in z.
std::vector<wh::Vec3> RandomPoints(int n, unsigned seed) {
  std::vector<wh::Vec3> out;
  unsigned s = seed;
  auto next = [&] {
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The top 24 bits fit a
    // float exactly and give a value from 0 up to but not including 1: seed 7 first yields about
    // 0.239, so x is about 7.42.
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / float(1 << 24);
  };
  for (int i = 0; i < n; ++i)
    out.push_back({0.5f + next() * 29, next() * 1.5f, 0.5f + next() * 11});
  return out;
}

// Sorts the caller's samples in place and needs at least one. With 1,000 samples the median is
// element 500 and the 99th percentile element 990.
void Report(benchmark::State& state, std::vector<double>& us) {
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
}

void BM_NavigationNearestPoint(benchmark::State& state) {
  wh::Log::SetStderr(false);
  wh::Engine engine;
  wh::test::PhysicsLevel(engine).Rooms(5, 2);
  auto& nav = engine.service<wh::NavigationWorld>();
  // Builds the mesh before the loop, so that no query's time includes it.
  nav.Ensure();
  auto pts = RandomPoints(1000, 7);
  std::vector<double> us;
  int found = 0;
  for (auto _ : state) {
    // Cleared on each pass, so the reported percentiles describe the last pass of 1,000 queries,
    // while found adds up over all passes.
    us.clear();
    for (auto& p : pts) {
      wh::NavMeshHit hit;
      auto t0 = Clock::now();
      found += nav.SamplePosition(p, &hit, 1.f);
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
  }
  benchmark::DoNotOptimize(found);
  Report(state, us);
}
BENCHMARK(BM_NavigationNearestPoint)->Unit(benchmark::kMillisecond);

void BM_NavigationPath(benchmark::State& state) {
  wh::Log::SetStderr(false);
  wh::Engine engine;
  wh::test::PhysicsLevel(engine).Rooms(5, 2);
  auto& nav = engine.service<wh::NavigationWorld>();
  nav.Ensure();
  // Different seeds keep the starts and the goals from being the same points.
  auto from = RandomPoints(1000, 11), to = RandomPoints(1000, 13);
  std::vector<double> us;
  std::vector<wh::Vec3> corners;
  int found = 0;
  for (auto _ : state) {
    us.clear();
    for (size_t i = 0; i < from.size(); ++i) {
      auto t0 = Clock::now();
      found += nav.CalculatePath(from[i], to[i], corners);
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
  }
  // The average number of successful paths per pass, at most 1,000; a drop shows that the timings
  // cover more failed searches.
  state.counters["found"] = found / double(state.iterations());
  Report(state, us);
}
BENCHMARK(BM_NavigationPath)->Unit(benchmark::kMillisecond);

void BM_NavigationBuild(benchmark::State& state) {
  wh::Log::SetStderr(false);
  for (auto _ : state) {
    wh::Engine engine;
    wh::test::PhysicsLevel(engine).Rooms(5, 2);
    // The clock starts after the engine and the rooms are set up, and manual time leaves their
    // setup and teardown out of the result.
    auto t0 = Clock::now();
    bool ok = engine.service<wh::NavigationWorld>().Ensure();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    if (!ok) state.SkipWithError("no mesh");
  }
}
BENCHMARK(BM_NavigationBuild)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_NavigationCachedLoad(benchmark::State& state) {
  wh::Log::SetStderr(false);
  auto dir = std::filesystem::temp_directory_path() / "wh-navigation-bench";
  // Removes what an earlier run left, so the cache read below comes from this run.
  std::filesystem::remove_all(dir);
  wh::EngineOptions o;
  o.dataDir = dir.string();
  {
    // This engine fills the cache and is gone before the timed ones start; they share its options
    // and so its data folder.
    wh::Engine engine(o);
    wh::test::PhysicsLevel(engine).Rooms(5, 2);
    engine.service<wh::NavigationWorld>().Ensure();
  }
  for (auto _ : state) {
    wh::Engine engine(o);
    wh::test::PhysicsLevel(engine).Rooms(5, 2);
    auto t0 = Clock::now();
    auto& nav = engine.service<wh::NavigationWorld>();
    // Success alone is not enough: a mesh built afresh also counts as an error here, so a build's
    // time cannot pass for a load's.
    bool ok = nav.Ensure() && nav.info().fromCache;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    if (!ok) state.SkipWithError("not loaded from the cache");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NavigationCachedLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
