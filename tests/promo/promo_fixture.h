#pragma once
// A catalogue loader and its ad manager in a small scene, documents served from 127.0.0.1, and
// no app installed unless a test says so.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/bridge/application.h"
#include "platform/bridge/screen.h"
#include "platform/core/paths.h"
#include "platform/core/preferences_store.h"
#include "platform/net/web_requests.h"
#include "promo/app_controller_ads.h"
#include "promo/cp_ads_manager.h"
#include "promo/fetch_ads_data.h"
#include "promo/splash_ads_manager.h"
#include "support/engine_fixture.h"
#include "support/local_server.h"

namespace wh::test {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A catalogue document of these pairs (values that are whole numbers become <integer>).
inline std::string Plist(const Pairs& pairs) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [k, v] : pairs) {
    bool number = !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
    const char* tag = number ? "integer" : "string";
    s += "  <key>" + k + "</key>\n  <" + tag + ">" + v + "</" + tag + ">\n";
  }
  return s + "</dict>\n</plist>\n";
}

inline std::string ShippedFile(const std::string& name) {
  std::ifstream in(DefaultAssetsDir() + "/promo/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PromoTest : public EngineTest {
 protected:
  // The loader on its own: the manager's banner rotation (tested apart) would add downloads.
  PromoTest() {
    ResetState();
    AppControllerAds::isAdMobBannerShowing = true;
    Application::appSearchDirsOverride = {data.path() + "/apps"};
    Screen::SetSize(1280, 720);
  }
  ~PromoTest() override {
    AppControllerAds::isAdMobBannerShowing = false;
    Application::appSearchDirsOverride.clear();
    Screen::SetSize(1280, 720);
  }
  // The managers' shared state lives for the process; each test starts as a run does.
  static void ResetState() {
    CP_AdsManager::InterstitialShowed = CP_AdsManager::BannerShowed = false;
    CP_AdsManager::bannerHeld = false;
    CP_AdsManager::linkNumber = CP_AdsManager::bannerShownID = CP_AdsManager::BannerFirstTime = 0;
    CP_AdsManager::bannerlinkNumber = -1;
    CP_AdsManager::LoadedInst = CP_AdsManager::LoadedBanner = nullptr;
    CP_AdsManager::totalInterstitialLinks = CP_AdsManager::totalBannerLinks = 0;
    SplashAdsManager::SplashShowed = false;
    SplashAdsManager::SplashlinkNumber = -1;
    SplashAdsManager::SplashShownID = SplashAdsManager::SplashFirstTime = 0;
    SplashAdsManager::LoadedSplash = nullptr;
    SplashAdsManager::totalSplashLinks = 0;
    FetchAdsData::examiningInterstitials = FetchAdsData::catalogueIsLocal = false;
  }
  void Install(const std::string& id) {
    std::filesystem::create_directories(data.path() + "/apps/applications");
    std::ofstream(data.path() + "/apps/applications/" + id + ".desktop") << "[Desktop Entry]\n";
  }
  // Serves the shipped catalogue (documents and pictures) under /promo/.
  void ServeShipped() {
    for (auto& e : std::filesystem::directory_iterator(DefaultAssetsDir() + "/promo"))
      server->Serve("/promo/" + e.path().filename().string(),
                    ShippedFile(e.path().filename().string()));
  }
  // Makes the loader (with `root`) and the ad manager, and runs until the chain ends, checking
  // that the loader never has more than one request out.
  FetchAdsData* Run(const std::string& root) {
    GameObject* o = Make("CrossPromo");
    manager = o->AddComponent<CP_AdsManager>();
    o->AddComponent<SplashAdsManager>();
    loader = o->AddComponent<FetchAdsData>();
    loader->mainPlistUrl = root;
    for (WebLimits* l : {&loader->documentLimits, &loader->pictureLimits}) {
      l->connectSeconds = 0.5;
      l->totalSeconds = 1;
      l->lowSpeedSeconds = 1;
    }
    size_t most = 0;
    for (long i = 0; i < 20000000 && !loader->finished; ++i) {
      engine->Frame();
      most = std::max(most, WebRequests::Get().inFlight());
    }
    EXPECT_TRUE(loader->finished);
    EXPECT_LE(most, 1u);
    return loader;
  }
  PreferencesStore& prefs() { return PreferencesStore::Get(); }

  std::unique_ptr<LocalServer> server = std::make_unique<LocalServer>();
  CP_AdsManager* manager = nullptr;
  FetchAdsData* loader = nullptr;
};

}  // namespace wh::test
