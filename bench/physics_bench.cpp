// Physics query speed in a 10-room level: rays and sphere casts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "support/physics_level.h"

namespace {

using Clock = std::chrono::steady_clock;

struct RayCase {
  wh::Vec3 origin, dir;
};

// The seed is fixed, so each call yields the same sequence, and the 2,000 sphere casts use the
// first 2,000 of the 10,000 rays. A direction has a horizontal part of length 1 and a y between
// -0.2 and 0.2, so it is close to unit length but not normalised.
std::vector<RayCase> RandomRays(int n) {
  std::vector<RayCase> out;
  unsigned s = 12345;
  auto next = [&] {
    // Unsigned arithmetic wraps modulo 2^32. Dropping the low 8 bits leaves 24, which a float
    // holds exactly, so the result is at least 0 and below 1: s >> 8 of 8388608 gives 0.5.
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / float(1 << 24);
  };
  for (int i = 0; i < n; ++i) {
    float a = next() * 6.2831853f;
    out.push_back({{0.3f + next() * 29.4f, 0.2f + next() * 2.5f, 0.3f + next() * 11.4f},
                   {std::cos(a), next() * 0.4f - 0.2f, std::sin(a)}});
  }
  return out;
}

// Sorts the caller's samples in place and needs at least one. With 10,000 samples the median is
// element 5000 and the p99 element 9900.
void ReportPercentiles(benchmark::State& state, std::vector<double>& us) {
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
}

void BM_PhysicsRaycast(benchmark::State& state) {
  wh::Log::SetStderr(false);
  wh::Engine engine;
  wh::test::PhysicsLevel(engine).Rooms(5, 2);
  engine.RunFrames(2);
  auto rays = RandomRays(10000);
  std::vector<double> us;
  us.reserve(rays.size());
  int hits = 0;
  for (auto _ : state) {
    // Clearing keeps the capacity but drops the earlier samples, so the percentiles describe the
    // last pass alone.
    us.clear();
    for (auto& r : rays) {
      wh::RaycastHit hit;
      auto t0 = Clock::now();
      bool h = wh::Physics::Raycast(r.origin, r.dir, hit, 20);
      auto t1 = Clock::now();
      hits += h;
      us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
  }
  benchmark::DoNotOptimize(hits);
  ReportPercentiles(state, us);
  state.SetItemsProcessed(state.iterations() * int64_t(rays.size()));
}
BENCHMARK(BM_PhysicsRaycast)->Unit(benchmark::kMillisecond);

void BM_PhysicsSphereCast(benchmark::State& state) {
  wh::Log::SetStderr(false);
  wh::Engine engine;
  wh::test::PhysicsLevel(engine).Rooms(5, 2);
  engine.RunFrames(2);
  auto rays = RandomRays(2000);
  std::vector<double> us;
  int hits = 0;
  for (auto _ : state) {
    us.clear();
    for (auto& r : rays) {
      wh::RaycastHit hit;
      auto t0 = Clock::now();
      hits += wh::Physics::SphereCast(r.origin, 0.3f, r.dir, hit, 10);
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
  }
  benchmark::DoNotOptimize(hits);
  ReportPercentiles(state, us);
}
BENCHMARK(BM_PhysicsSphereCast)->Unit(benchmark::kMillisecond);

// One frame of a walking capsule (a move plus the fixed steps of the world).
void BM_PhysicsCapsuleMove(benchmark::State& state) {
  wh::Log::SetStderr(false);
  wh::Engine engine;
  wh::test::PhysicsLevel level(engine);
  level.Rooms(5, 2);
  auto* cc = level.Capsule("Player", {3, 0, 3}, 1.8f, 0.3f);
  engine.RunFrames(2);
  std::vector<double> us;
  float a = 0;
  for (auto _ : state) {
    a += 0.05f;
    // The sample ends before Frame(), so the percentiles cover SimpleMove alone, while the
    // benchmark's own time covers both. Samples of all iterations are kept here.
    auto t0 = Clock::now();
    cc->SimpleMove({3 * std::cos(a), 0, 3 * std::sin(a)});
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    engine.Frame();
  }
  ReportPercentiles(state, us);
}
BENCHMARK(BM_PhysicsCapsuleMove);

}  // namespace
