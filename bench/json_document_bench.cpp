// Reading JSON documents: a real scene, and hostile nesting that must be refused at once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/core/paths.h"
#include "platform/core/scene.h"
#include "support/hostile_json.h"

namespace wh {
namespace {

void BM_JsonParseEnemyHouseScene(benchmark::State& state) {
  std::string text = ReadFile(DefaultAssetsDir() + "/scenes/EnemyHouse.scene.json");
  for (auto _ : state) {
    LoadError err;
    auto doc = JsonDocument::Parse(text, "EnemyHouse.scene.json", &err);
    if (!doc) std::abort();
    benchmark::DoNotOptimize(doc->root.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParseEnemyHouseScene)->Unit(benchmark::kMicrosecond);

// The line of a field near the end of the scene, as an error message needs it.
void BM_JsonLineOfLastObject(benchmark::State& state) {
  std::string text = ReadFile(DefaultAssetsDir() + "/scenes/EnemyHouse.scene.json");
  LoadError err;
  auto doc = JsonDocument::Parse(text, "EnemyHouse.scene.json", &err);
  if (!doc) std::abort();
  std::string last = "/objects/" + std::to_string(doc->root["objects"].size() - 1) + "/name";
  for (auto _ : state) benchmark::DoNotOptimize(doc->LineOf(last));
}
BENCHMARK(BM_JsonLineOfLastObject)->Unit(benchmark::kMicrosecond);

// A scene of N children inside each other (2 levels of JSON each), or a remote reply of N lists.
void BM_JsonDeepSceneRefused(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::string text =
      "{ \"objects\": [ " + test::Nested(n, "{ \"name\": \"n\", \"children\": [ ", "] }") + " ] }";
  for (auto _ : state) {
    LoadError err;
    auto doc = JsonDocument::Parse(text, "deep.scene.json", &err);
    if (doc || err.line != 1) std::abort();
  }
}
BENCHMARK(BM_JsonDeepSceneRefused)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_JsonDeepReplyRefused(benchmark::State& state) {
  std::string text = "{ \"SwapPanels\": " + test::Nested(32000, "[", "]") + " }";
  for (auto _ : state) {
    LoadError err;
    if (JsonDocument::Parse(text, "reply", &err)) std::abort();
  }
}
BENCHMARK(BM_JsonDeepReplyRefused)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wh
