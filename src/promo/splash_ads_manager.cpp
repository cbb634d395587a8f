/*
 * Binds the shared rotation steps to the splash's own static state and turns their results into
 * calls on this component. RequestSplash takes the next entry and either drops it or starts its
 * download; the run's first picture leads to ShowSplash, and a ShowSplash that succeeds requests
 * again. The lists and counters are static, so they outlive any one instance.
 */
#include "promo/splash_ads_manager.h"

#include "platform/bridge/application.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "promo/app_controller_ads.h"
#include "promo/catalogue_document.h"
#include "promo/cp_ads_manager.h"
#include "promo/fetch_ads_data.h"

namespace wh {

WH_COMPONENT(SplashAdsManager) {
  t.Field("SplashObject", &SplashAdsManager::SplashObject)
      .Field("rotateOnStart", &SplashAdsManager::rotateOnStart)
      .Op("RequestSplash", &SplashAdsManager::RequestSplash)
      .Op("ShowSplash", &SplashAdsManager::ShowSplash)
      .Op("ShowSplashVisual", &SplashAdsManager::ShowSplashVisual)
      .Op("ClickSplash", &SplashAdsManager::ClickSplash)
      .Op("HideSplash", &SplashAdsManager::HideSplash);
}

void SplashAdsManager::Awake() {
  cp = this;
  pictureLimits = FetchAdsData::DefaultLimits(4u << 20);
}

void SplashAdsManager::Start() {
  if (rotateOnStart) StartSequence(RotateWhenFilled());
}

// Looks again each frame until both the count and the link list are filled, so the first request
// never meets a half-filled catalogue.
TimedSequence SplashAdsManager::RotateWhenFilled() {
  while (totalSplashLinks < 1 || splashLinks.empty()) co_await NextFrame();
  RequestSplash();
}

void SplashAdsManager::OnDestroy() {
  // A newer instance may have taken cp over in its Awake; its pointer must survive this one's end.
  if (cp == this) cp = nullptr;
}

bool SplashAdsManager::IsAppInstalled(std::string_view bundleID) {
  return CP_AdsManager::IsAppInstalled(bundleID);
}

PictureRotation& SplashAdsManager::Rotation() {
  // Built once, on first use, from references to static members. "ShowSplash" has to match the
  // name registered above, as the delayed call finds its method by it.
  static PictureRotation r{splashPackages, splashLinks,         totalSplashLinks, SplashlinkNumber,
                           SplashShownID,  SplashFirstTime,     LoadedSplash,     SplashShowed,
                           "ShowSplash",   "SplashRefreshTime", "splash"};
  return r;
}

void SplashAdsManager::RequestSplash() {
  if (AppControllerAds::isAdMobBannerShowing) return;
  int dropped = -1;
  std::string url = Rotation().Next(&SplashAdsManager::IsAppInstalled, &dropped);
  if (dropped >= 0)
    UpdateSplashList(dropped);
  else if (!url.empty())
    StartSequence(Rotation().Download(url, pictureLimits, [this] {
      if (SplashIsLoaded()) ShowSplash();
    }));
}

void SplashAdsManager::ShowSplash() {
  if (Rotation().Show(*this, SplashObject.get(), !AppControllerAds::isAdMobSplashShowing))
    RequestSplash();
}

void SplashAdsManager::ShowSplashVisual() {
  if (SplashObject) SplashObject->SetActive(true);
}

void SplashAdsManager::ClickSplash() {
  Rotation().Click();
}

void SplashAdsManager::HideSplash() {
  Rotation().Hide(*this, SplashObject.get());
}

void SplashAdsManager::UpdateSplashList(int index) {
  if (Rotation().Drop(index)) HideSplash();
  // Asks again after a drop, so several installed entries in a row go one by one.
  RequestSplash();
}

}  // namespace wh
