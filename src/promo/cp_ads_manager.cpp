#include "promo/cp_ads_manager.h"

#include "platform/bridge/application.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "promo/app_controller_ads.h"
#include "promo/fetch_ads_data.h"

namespace wh {

WH_COMPONENT(CP_AdsManager) {
  t.Field("rateUsDB", &CP_AdsManager::rateUsDB)
      .Op("ShowRateUsDB", &CP_AdsManager::ShowRateUsDB)
      .Op("CloseRateUsDB", &CP_AdsManager::CloseRateUsDB)
      .Op("RequestBanner", &CP_AdsManager::RequestBanner)
      .Op("ShowBanner", &CP_AdsManager::ShowBanner)
      .Op("ShowBannerVisual", &CP_AdsManager::ShowBannerVisual)
      .Op("ClickBanner", &CP_AdsManager::ClickBanner)
      .Op("HideBanner", &CP_AdsManager::HideBanner)
      .Op("RequestInterstitial", &CP_AdsManager::RequestInterstitial);
}

void CP_AdsManager::Awake() {
  cp = this;
  pictureLimits = FetchAdsData::DefaultLimits(4u << 20);
}

void CP_AdsManager::Update() {
  if (AppControllerAds::isAdMobBannerShowing) HideBanner();
}

PictureRotation& CP_AdsManager::BannerRotation() {
  static PictureRotation r{bannerPackages, bannerLinks,         totalBannerLinks, bannerlinkNumber,
                           bannerShownID,  BannerFirstTime,     LoadedBanner,     BannerShowed,
                           "ShowBanner",   "BannerRefreshTime", "banner"};
  return r;
}

GameObject* CP_AdsManager::BannerObject() const {
  Transform* t = transform().childCount() > 1 ? transform().GetChild(1) : nullptr;
  return t ? t->gameObject() : nullptr;
}

void CP_AdsManager::OnDestroy() {
  if (cp == this) cp = nullptr;
}

void CP_AdsManager::RequestBanner() {
  ++bannerRequests;
  if (AppControllerAds::isAdMobBannerShowing) return;
  int dropped = -1;
  std::string url = BannerRotation().Next(&CP_AdsManager::IsAppInstalled, &dropped);
  if (dropped >= 0)
    UpdateBannerList(dropped);
  else if (!url.empty())
    StartSequence(DownloadBanner(url));
}

TimedSequence CP_AdsManager::DownloadBanner(std::string url) {
  pictureLimits.allowFile = FetchAdsData::catalogueIsLocal;
  auto reply = WebRequests::Get().Fetch(url, pictureLimits);
  while (!reply->done) co_await NextFrame();
  std::string error;
  SpritePtr sprite = FetchAdsData::DecodePicture(*reply, &error);
  if (!sprite) {
    Log::Warningf("cross-promotion: banner picture {} not shown: {}", url, error);
    co_return;
  }
  if (BannerRotation().Arrived(sprite) && !AppControllerAds::isAdMobBannerShowing &&
      BannerIsLoaded())
    ShowBanner();
}

void CP_AdsManager::ShowBanner() {
  if (BannerRotation().Show(*this, BannerObject(), !AppControllerAds::isAdMobBannerShowing))
    RequestBanner();
}

void CP_AdsManager::ShowBannerVisual() {
  if (GameObject* b = BannerObject()) b->SetActive(true);
}

void CP_AdsManager::ClickBanner() {
  BannerRotation().Click();
}

void CP_AdsManager::HideBanner() {
  BannerRotation().Hide(*this, BannerObject());
}

void CP_AdsManager::UpdateBannerList(int index) {
  if (BannerRotation().Drop(index)) HideBanner();
  RequestBanner();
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
