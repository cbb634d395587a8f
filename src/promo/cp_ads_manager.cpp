#include "promo/cp_ads_manager.h"

#include "platform/bridge/application.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(CP_AdsManager) {
  t.Op("RequestBanner", &CP_AdsManager::RequestBanner)
      .Op("RequestInterstitial", &CP_AdsManager::RequestInterstitial);
}

void CP_AdsManager::Awake() {
  cp = this;
}

void CP_AdsManager::OnDestroy() {
  if (cp == this) cp = nullptr;
}

void CP_AdsManager::RequestBanner() {
  ++bannerRequests;
  Log::Infof("cross-promotion: banner requested ({} pictures)", bannerLinks.size());
}

void CP_AdsManager::RequestInterstitial() {
  ++interstitialRequests;
  Log::Infof("cross-promotion: interstitial requested ({} pictures)", interstitalLinks.size());
}

bool CP_AdsManager::IsAppInstalled(std::string_view bundleID) {
  bool installed = Application::IsAppInstalled(bundleID);
  if (installed) Log::Infof("App Is Installed");
  return installed;
}

}  // namespace wh
