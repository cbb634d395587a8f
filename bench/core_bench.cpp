// Frame cost of the engine core with many objects, delayed calls and waiting sequences.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace wh {
namespace {

class Trivial : public Component {
 public:
  int n = 0;
  void Update() override { ++n; }
  void Ping() { ++n; }
  TimedSequence Sleep() { co_await Wait(1e9f); }
};
WH_COMPONENT(Trivial) {
  t.Op("Ping", &Trivial::Ping);
}

void BM_Frame10kUpdates(benchmark::State& state) {
  Log::SetStderr(false);
  Engine e;
  for (int i = 0; i < 10000; ++i) e.CreateObject("o")->AddComponent<Trivial>();
  e.Frame();
  for (auto _ : state) e.Frame();
  state.SetLabel("10,000 objects, one Update each");
}
BENCHMARK(BM_Frame10kUpdates)->Unit(benchmark::kMicrosecond);

// The same with one object in a hundred of a type that runs first (a registry written anywhere):
// each frame sorts its run list by execution order.
class EarlyTrivial : public Trivial {};
WH_COMPONENT(EarlyTrivial) {
  t.Order(-10);
}

void BM_Frame10kUpdatesMixedOrder(benchmark::State& state) {
  Log::SetStderr(false);
  Engine e;
  for (int i = 0; i < 10000; ++i) {
    GameObject* o = e.CreateObject("o");
    if (i % 100 == 99)
      o->AddComponent<EarlyTrivial>();
    else
      o->AddComponent<Trivial>();
  }
  e.Frame();
  for (auto _ : state) e.Frame();
  state.SetLabel("10,000 objects, 100 of them ordered first");
}
BENCHMARK(BM_Frame10kUpdatesMixedOrder)->Unit(benchmark::kMicrosecond);

void BM_Frame10kDelayedCallsAnd10kSequences(benchmark::State& state) {
  Log::SetStderr(false);
  Engine e;
  GameObject* holder = e.CreateObject("holder");
  for (int i = 0; i < 10000; ++i) {
    auto* t = e.CreateObject("o", holder)->AddComponent<Trivial>();
    t->SetEnabled(false);  // only the waiting work is measured
    t->Invoke("Ping", 1e9f);
    t->StartSequence(t->Sleep());
  }
  e.Frame();
  for (auto _ : state) e.Frame();
  state.SetLabel("10,000 pending delayed calls + 10,000 waiting sequences");
}
BENCHMARK(BM_Frame10kDelayedCallsAnd10kSequences)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wh
