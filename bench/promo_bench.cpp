// Cross-promotion: reading an interstitial catalogue document of 1,000 entries (goal under 1 ms),
// and the longest frame while the shipped catalogue loads and its pictures are decoded (goal under
// 5 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "promo/catalogue_document.h"
#include "promo/cp_ads_manager.h"
#include "promo/fetch_ads_data.h"
#include "promo/splash_ads_manager.h"

namespace wh {
namespace {

std::string Catalogue(int entries) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
      "  <key>IntCrossPromoFirst</key>\n  <string>true</string>\n"
      "  <key>NumberOfGames</key>\n  <integer>" +
      std::to_string(entries) + "</integer>\n";
  for (int i = 0; i < entries; ++i) {
    std::string n = std::to_string(i);
    s += "  <key>Game" + n + "</key>\n  <string>com.example.app" + n + "</string>\n";
    s += "  <key>Category" + n + "</key>\n  <string>puzzle</string>\n";
    s += "  <key>BgColor" + n + "</key>\n  <string>#102030</string>\n";
    s += "  <key>PortIntImage" + n + "</key>\n  <string>https://cdn.example/p" + n +
         ".png</string>\n";
    s += "  <key>landIntImage" + n + "</key>\n  <string>https://cdn.example/l" + n +
         ".png</string>\n";
  }
  return s + "</dict>\n</plist>\n";
}

void BM_ReadCatalogue1000(benchmark::State& state) {
  std::string text = Catalogue(1000);
  for (auto _ : state) {
    CatalogueDocument doc = CatalogueDocument::Read(text);
    benchmark::DoNotOptimize(doc.values.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadCatalogue1000)->Unit(benchmark::kMicrosecond);

// The shipped catalogue from its files: every frame until the chain ends; reports the longest.
void BM_FrameWhileCatalogueLoads(benchmark::State& state) {
  Log::SetStderr(false);
  double longest = 0;
  for (auto _ : state) {
    Engine engine;
    GameObject* o = engine.CreateObject("CrossPromo");
    o->AddComponent<CP_AdsManager>();
    o->AddComponent<SplashAdsManager>();
    auto* loader = o->AddComponent<FetchAdsData>();
    for (int i = 0; i < 100000 && !loader->finished; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      engine.Frame();
      longest = std::max(
          longest,
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(BM_FrameWhileCatalogueLoads)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace wh
