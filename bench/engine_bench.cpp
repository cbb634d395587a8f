// How the engine's costs grow with the work: frames over many objects, frames with many waiting
// delayed calls and sequences, the teardown of large scenes and the navigation mesh of large
// levels. Each sweep reports its cost per item (ns_per_item), which should stay about the same
// across the sweep.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/navigation/nav_mesh.h"
#include "support/alloc_count.h"
#include "support/physics_level.h"

namespace wh {
namespace {

using Clock = std::chrono::steady_clock;

class SweepWorker : public Component {
 public:
  int n = 0;
  void Update() override { ++n; }
  void Ping() { ++n; }
  TimedSequence Sleep() { co_await Wait(1e9f); }
};
WH_COMPONENT(SweepWorker) {
  t.Op("Ping", &SweepWorker::Ping);
}

// N workers under `parent`, each handed to `schedule` for the work it is to wait on.
template <class F>
void Workers(Engine& e, int n, GameObject* parent, F&& schedule) {
  for (int i = 0; i < n; ++i) schedule(e.CreateObject("o", parent)->AddComponent<SweepWorker>());
}
// A delayed call and a sequence, both far off.
void Waiting(SweepWorker* t) {
  t->Invoke("Ping", 1e9f);
  t->StartSequence(t->Sleep());
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void PerItem(benchmark::State& state, double seconds, double items) {
  state.counters["ns_per_item"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * items);
}

// One Update each on N objects, spread over roots of a hundred children (a level's layout).
void BM_SweepUpdate(benchmark::State& state) {
  Log::SetStderr(false);
  const int n = static_cast<int>(state.range(0));
  Engine e;
  GameObject* group = nullptr;
  for (int i = 0; i < n; ++i) {
    if (i % 100 == 0) group = e.CreateObject("group");
    e.CreateObject("o", group)->AddComponent<SweepWorker>();
  }
  e.Frame();
  long allocs = 0;
  double total = 0;
  for (auto _ : state) {
    long a0 = AllocCount();
    auto t0 = Clock::now();
    e.Frame();
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    allocs += AllocCount() - a0;
  }
  PerItem(state, total, n);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / state.iterations();
}
BENCHMARK(BM_SweepUpdate)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMicrosecond);

// N pending delayed calls and N waiting sequences, none of them due: a frame should not pay for
// work that waits.
void BM_SweepWaiting(benchmark::State& state) {
  Log::SetStderr(false);
  const int n = static_cast<int>(state.range(0));
  Engine e;
  Workers(e, n, e.CreateObject("holder"), [](SweepWorker* t) {
    t->SetEnabled(false);  // only the waiting work is measured
    Waiting(t);
  });
  e.Frame();
  double total = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    e.Frame();
    total += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  PerItem(state, total, 2.0 * n);
  state.counters["us_per_frame"] = total * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SweepWaiting)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMicrosecond);

// The end of an engine holding N objects, each with (range 1 = 1) a delayed call and a waiting
// sequence, or (0) nothing scheduled.
void BM_SweepTeardown(benchmark::State& state) {
  Log::SetStderr(false);
  const int n = static_cast<int>(state.range(0));
  const bool work = state.range(1) != 0;
  double total = 0;
  for (auto _ : state) {
    auto e = std::make_unique<Engine>();
    Workers(*e, n, nullptr, [&](SweepWorker* t) {
      if (work) Waiting(t);
    });
    e->Frame();
    auto t0 = Clock::now();
    e.reset();
    total += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  PerItem(state, total, n);
  state.SetLabel(work ? "with waiting work" : "plain objects");
}
BENCHMARK(BM_SweepTeardown)
    ->ArgsProduct({{1000, 3000, 10000, 30000}, {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Due work: N delayed calls repeating every frame.
void BM_SweepDueWork(benchmark::State& state) {
  Log::SetStderr(false);
  const int n = static_cast<int>(state.range(0));
  Engine e;
  Workers(e, n, e.CreateObject("holder"), [](SweepWorker* t) {
    t->SetEnabled(false);
    t->InvokeRepeating("Ping", 0.f, 1e-3f);
  });
  e.Frame();
  double total = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    e.Frame();
    total += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  PerItem(state, total, n);
}
BENCHMARK(BM_SweepDueWork)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond);

// The navigation mesh built from a level of N rooms (5 x 2, 10 x 2, 10 x 4, 10 x 8).
void BM_SweepNavMeshRooms(benchmark::State& state) {
  Log::SetStderr(false);
  const int cols = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  double total = 0, cpu = 0;
  int tiles = 0;
  for (auto _ : state) {
    Engine e;
    test::PhysicsLevel(e).Rooms(cols, rows);
    const double c0 = ProcessCpuSeconds();
    auto t0 = Clock::now();
    bool ok = e.service<NavigationWorld>().Ensure();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    cpu += ProcessCpuSeconds() - c0;
    total += s;
    tiles = e.service<NavigationWorld>().info().tiles;
    state.SetIterationTime(s);
    if (!ok) state.SkipWithError("no mesh");
  }
  PerItem(state, total, cols * rows);
  // CPU of all the build's threads: on a loaded machine the wall time also counts the waits
  // for a core, and this over the threads used is what two free cores would take.
  state.counters["cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
  state.counters["tiles"] = tiles;
  state.SetLabel(std::to_string(cols * rows) + " rooms");
}
BENCHMARK(BM_SweepNavMeshRooms)
    ->Args({5, 2})
    ->Args({10, 2})
    ->Args({10, 4})
    ->Args({10, 8})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wh
