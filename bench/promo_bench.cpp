// Cross-promotion: reading an interstitial catalogue document of 1,000 entries (goal under 1 ms),
// and the longest frame while the shipped catalogue loads and its pictures are decoded, while
// a picture of the largest size allowed (4096x4096) is decoded, and while a hostile server does
// its worst (goal under 5 ms for all).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/bitmap.h"
#include "platform/ui/image.h"
#include "promo/catalogue_document.h"
#include "promo/cp_ads_manager.h"
#include "promo/fetch_ads_data.h"
#include "promo/picture_rotation.h"
#include "promo/splash_ads_manager.h"
#include "support/local_server.h"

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
    benchmark::DoNotOptimize(doc.Find("Game999"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadCatalogue1000)->Unit(benchmark::kMicrosecond);

// Frames are paced at 60 a second, as a windowed run's are: decoders work between them. (Frames
// run back to back would measure how often the system takes the core away, not the frame.)
constexpr auto kFrame = std::chrono::microseconds(16667);

// A windowed run's engine: pictures are decoded beside the frames, not waited for.
EngineOptions Windowed() {
  EngineOptions o;
  o.headless = false;
  return o;
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

// The cross-promotion as a scene holds it: the ads manager, the splash and the loader.
FetchAdsData* CrossPromo(Engine& engine) {
  GameObject* o = engine.CreateObject("CrossPromo");
  o->AddComponent<CP_AdsManager>();
  o->AddComponent<SplashAdsManager>();
  return o->AddComponent<FetchAdsData>();
}

// The shipped catalogue from its files: every frame until the chain ends; reports the longest.
void BM_FrameWhileCatalogueLoads(benchmark::State& state) {
  Log::SetStderr(false);
  double longest = 0;
  for (auto _ : state) {
    Engine engine(Windowed());
    FetchAdsData* loader = CrossPromo(engine);
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < 6000 && !loader->finished; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      engine.Frame();
      longest = std::max(longest, Milliseconds(t0));
      next += kFrame;
      std::this_thread::sleep_until(next);
    }
  }
  state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(BM_FrameWhileCatalogueLoads)->Unit(benchmark::kMillisecond)->Iterations(5);

// A splash picture of 4096x4096, the largest allowed, within the game's 4 MiB download cap (a
// gradient): every frame from its request until it is on screen; reports the
// longest and how many frames it took.
void BM_FrameWhileLargePictureDecodes(benchmark::State& state) {
  Log::SetStderr(false);
  std::string path = (std::filesystem::temp_directory_path() / "wakehouse_bench_4096.png").string();
  Bitmap big{4096, 4096, std::vector<uint8_t>(size_t{4096} * 4096 * 4)};
  for (int y = 0; y < 4096; ++y)
    for (int x = 0; x < 4096; ++x) big.Set(x, y, {x / 4096.f, y / 4096.f, 0.5f, 1});
  WritePng(path, big);
  double longest = 0;
  long frames = 0;
  for (auto _ : state) {
    Engine engine(Windowed());
    FetchAdsData::catalogueIsLocal = true;
    SplashAdsManager::splashPackages = {"org.example.big"};
    SplashAdsManager::splashLinks = {"file://" + path};
    SplashAdsManager::totalSplashLinks = 1;
    SplashAdsManager::SplashlinkNumber = -1;
    SplashAdsManager::SplashFirstTime = 0;
    SplashAdsManager::LoadedSplash = nullptr;
    GameObject* o = engine.CreateObject("Splash");
    GameObject* pic = engine.CreateObject("Picture", o);
    auto* image = pic->AddComponent<Image>();
    auto* splash = o->AddComponent<SplashAdsManager>();
    splash->SplashObject = pic;
    engine.Frame();
    splash->RequestSplash();
    auto start = std::chrono::steady_clock::now(), next = start;
    for (; !image->sprite && Milliseconds(start) < 20000; ++frames) {
      auto t0 = std::chrono::steady_clock::now();
      engine.Frame();
      longest = std::max(longest, Milliseconds(t0));
      next += kFrame;
      std::this_thread::sleep_until(next);
    }
  }
  std::filesystem::remove(path);
  if (!SplashAdsManager::SplashShowed) state.SkipWithError("the picture never arrived");
  state.counters["longest_frame_ms"] = longest;
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameWhileLargePictureDecodes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Just under the document cap: nesting as deep as it goes around `inner`.
std::string DeepDocument(const std::string& inner) {
  std::string deep;
  while (deep.size() + 16 < CatalogueDocument::kMaxBytes / 2) deep += "<dict><key>";
  deep += inner;
  while (deep.size() + 16 < CatalogueDocument::kMaxBytes) deep += "</key></dict>";
  return deep;
}

// Invalid UTF-8 and stray markup, just under the cap.
std::string GarbageDocument() {
  std::mt19937 rng(7);
  std::string junk(CatalogueDocument::kMaxBytes - 1, '\0');
  const char* pieces[] = {"<key>", "</key>", "<string>", "</string>", "</dict>", "\xff\xfe"};
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(rng());
  for (size_t i = 0; i + 16 < junk.size(); i += 1 + rng() % 64) {
    const char* p = pieces[rng() % std::size(pieces)];
    junk.replace(i, std::strlen(p), p);
  }
  return junk;
}

// Reading the two hostile documents alone: most of the frame that receives one.
void BM_ReadHostileDocument(benchmark::State& state) {
  std::string text = state.range(0) == 0 ? DeepDocument(Catalogue(1)) : GarbageDocument();
  for (auto _ : state) {
    CatalogueDocument doc = CatalogueDocument::Read(text);
    benchmark::DoNotOptimize(doc.pairs.size());
  }
}
BENCHMARK(BM_ReadHostileDocument)
    ->ArgName("garbage")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// A server on 127.0.0.1 that misbehaves at one step of the chain; every frame until the loader
// gives up (or 20 s); reports the longest frame and how long the chain took.
enum Hostile { Stall, Drip, Endless, HugeLength, Deep, Garbage, RedirectLoop, HugePicture };

void BM_FrameWhileHostileServer(benchmark::State& state) {
  Log::SetStderr(false);
  auto kind = static_cast<Hostile>(state.range(0));
  test::LocalServer server;
  using test::LocalServer;
  // The documents of a good catalogue, but where the case puts its harm.
  std::string entries =
      "<key>NumberOfGames</key><integer>1</integer><key>Game0</key><string>org.example.a"
      "</string><key>Category0</key><string>puzzle</string>";
  auto plist = [](const std::string& body) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
  };
  server.Serve("/banner.plist",
               plist(entries + "<key>PortBannerImage0</key><string>/p.png</string>"
                               "<key>landBannerImage0</key><string>/p.png</string>"));
  server.Serve("/splash.plist",
               plist(entries + "<key>PortSplashImage0</key><string>/p.png</string>"
                               "<key>landSplashImage0</key><string>/p.png</string>"));
  server.Serve("/inter.plist",
               plist("<key>IntCrossPromoFirst</key><string>true</string>" + entries +
                     "<key>BgColor0</key><string>#102030</string>"
                     "<key>PortIntImage0</key><string>/p.png</string>"
                     "<key>landIntImage0</key><string>/p.png</string>"));
  std::string root = plist(
      "<key>InterstitialLinks</key><string>/inter.plist</string>"
      "<key>SplashLinks</key><string>/splash.plist</string>"
      "<key>BannerLinks</key><string>/banner.plist</string>");
  // A 30000x30000 PNG: a header that claims it, and a little data.
  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string("\0\0\0\x0dIHDR", 8) +
         std::string("\0\0\x75\x30\0\0\x75\x30\x08\x06\0\0\0", 13) + std::string(4, '\0') +
         std::string(4096, '\0');
  server.Serve("/p.png", kind == HugePicture ? png : std::string(64, 'x'));
  switch (kind) {
    case Stall:
      server.Route("/root.plist", [](LocalServer& s, int) { s.WaitStop(-1); });
      break;
    case Drip:
      server.Route("/root.plist", [](LocalServer& s, int fd) {
        if (!s.Send(fd, LocalServer::Head("200 OK", 1000))) return;
        while (!s.WaitStop(1000) && s.Send(fd, "<")) {
        }
      });
      break;
    case Endless:
      server.Route("/root.plist", [](LocalServer& s, int fd) {
        std::string chunk(16384, '<');
        if (!s.Send(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
        while (!s.stopping() && s.Send(fd, chunk)) {
        }
      });
      break;
    case HugeLength:
      server.Route("/root.plist", [](LocalServer& s, int fd) {
        s.Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n<dict>");
        s.WaitStop(-1);
      });
      break;
    case Deep:
      server.Serve("/root.plist", DeepDocument(root));
      break;
    case Garbage:
      server.Serve("/root.plist", GarbageDocument());
      break;
    case RedirectLoop:
      server.Route("/root.plist", [&server](LocalServer& s, int fd) {
        s.Send(fd, "HTTP/1.1 302 Found\r\nLocation: " + server.url("/root.plist") +
                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      });
      break;
    case HugePicture:
      server.Serve("/root.plist", root);
      break;
  }
  double longest = 0, took = 0;
  for (auto _ : state) {
    Engine engine(Windowed());
    FetchAdsData* loader = CrossPromo(engine);
    loader->mainPlistUrl = server.url("/root.plist");
    auto start = std::chrono::steady_clock::now(), next = start;
    while (!loader->finished && Milliseconds(start) < 20000) {
      auto t0 = std::chrono::steady_clock::now();
      engine.Frame();
      longest = std::max(longest, Milliseconds(t0));
      next += kFrame;
      std::this_thread::sleep_until(next);
    }
    took = Milliseconds(start) / 1000;
    if (!loader->finished) state.SkipWithError("the loader never gave up");
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["abandoned_after_s"] = took;
}
BENCHMARK(BM_FrameWhileHostileServer)
    ->ArgName("case")
    ->DenseRange(Stall, HugePicture)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace wh
