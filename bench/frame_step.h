#pragma once
// Frame timing for the benchmarks: whole engine frames, or one component's per-frame step (each
// iteration runs a whole engine frame with the component switched off, then times its step on its
// own); the counters give the median and the 99th percentile in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/core/engine.h"
#include "support/alloc_count.h"

namespace wh {

// Times whole engine frames: the median and the 99th percentile in microseconds and the heap
// allocations a frame. Returns the median.
inline double MeasureFrames(benchmark::State& state, Engine& e) {
  std::vector<double> us;
  us.reserve(1 << 16);
  long allocs = 0;
  for (auto _ : state) {
    const long a0 = AllocCount();
    auto t0 = std::chrono::steady_clock::now();
    e.Frame();
    us.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    allocs += AllocCount() - a0;
  }
  if (us.empty()) return 0;
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / state.iterations();
  return us[us.size() / 2];
}

// Times `step` once per engine frame and reports the median and the 99th percentile.
template <class Step>
inline void Measure(benchmark::State& state, Engine& e, Component* measured, Step step) {
  measured->SetEnabled(false);
  std::vector<double> us;
  us.reserve(1 << 16);
  for (auto _ : state) {
    e.Frame();
    auto t0 = std::chrono::steady_clock::now();
    step();
    auto t1 = std::chrono::steady_clock::now();
    double s = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(s);
    us.push_back(s * 1e6);
  }
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

}  // namespace wh
