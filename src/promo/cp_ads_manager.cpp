#include "promo/cp_ads_manager.h"

#include "platform/bridge/application.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "promo/app_controller_ads.h"

namespace wh {

WH_COMPONENT(CP_AdsManager) {
  t.Field("rateUsDB", &CP_AdsManager::rateUsDB)
      .Op("ShowRateUsDB", &CP_AdsManager::ShowRateUsDB)
      .Op("CloseRateUsDB", &CP_AdsManager::CloseRateUsDB)
      .Op("RequestBanner", &CP_AdsManager::RequestBanner)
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

void CP_AdsManager::ShowRateUsDB() {
  PreferencesStore& p = PreferencesStore::Get();
  if (p.GetInt("ShowRateUS", 0) == 1 && p.GetInt("Rated", 0) == 0) rateUsDB->SetActive(true);
}

void CP_AdsManager::CloseRateUsDB() {
  rateUsDB->SetActive(false);
}

std::optional<Color> CP_AdsManager::hexToColor(std::string_view hex) {
  std::string digits;
  for (size_t i = 0; i < hex.size(); ++i) {
    if (hex[i] == '#') continue;
    if (hex[i] == '0' && i + 1 < hex.size() && hex[i + 1] == 'x') {
      ++i;
      continue;
    }
    digits += hex[i];
  }
  // Trimmed as a whole: spaces must neither become digits nor count towards the alpha pair.
  size_t a = digits.find_first_not_of(" \t\r\n"), b = digits.find_last_not_of(" \t\r\n");
  digits = a == std::string::npos ? "" : digits.substr(a, b - a + 1);
  if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  float v[4] = {1, 1, 1, 1};
  for (size_t k = 0; k * 2 < digits.size(); ++k) {
    int hi = nibble(digits[2 * k]), lo = nibble(digits[2 * k + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    v[k] = static_cast<float>(hi * 16 + lo) / 255.f;
  }
  return Color{v[0], v[1], v[2], v[3]};
}

bool CP_AdsManager::IsAppInstalled(std::string_view bundleID) {
  if (!AppControllerAds::PutOffLogs) Log::Info(" ********LaunchOtherApp ");
  bool installed = Application::IsAppInstalled(bundleID);
  // Said only when it is so: a line claiming every checked app is installed misleads.
  if (installed) Log::Info("App Is Installed");
  return installed;
}

}  // namespace wh
