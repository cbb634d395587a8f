#include "promo/splash_ads_manager.h"

#include "platform/bridge/application.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/ui/image.h"
#include "promo/app_controller_ads.h"
#include "promo/catalogue_document.h"
#include "promo/cp_ads_manager.h"
#include "promo/fetch_ads_data.h"

namespace wh {

WH_COMPONENT(SplashAdsManager) {
  t.Field("SplashObject", &SplashAdsManager::SplashObject)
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

void SplashAdsManager::OnDestroy() {
  if (cp == this) cp = nullptr;
}

bool SplashAdsManager::IsAppInstalled(std::string_view bundleID) {
  return CP_AdsManager::IsAppInstalled(bundleID);
}

void SplashAdsManager::RequestSplash() {
  if (totalSplashLinks < 1 || AppControllerAds::isAdMobBannerShowing) return;
  // The count may be above what is left of the lists; never index past them.
  if (splashLinks.empty() || splashPackages.size() != splashLinks.size()) return;
  ++SplashlinkNumber;
  if (SplashlinkNumber >= totalSplashLinks || SplashlinkNumber >= int(splashLinks.size()))
    SplashlinkNumber = 0;
  if (IsAppInstalled(splashPackages[SplashlinkNumber])) {
    UpdateSplashList(SplashlinkNumber);
    return;
  }
  StartSequence(Download(splashLinks[SplashlinkNumber]));
}

TimedSequence SplashAdsManager::Download(std::string url) {
  pictureLimits.allowFile = FetchAdsData::catalogueIsLocal;
  auto reply = WebRequests::Get().Fetch(url, pictureLimits);
  while (!reply->done) co_await NextFrame();
  std::string error;
  SpritePtr sprite = FetchAdsData::DecodePicture(*reply, &error);
  if (!sprite) {
    Log::Warningf("cross-promotion: splash picture {} not shown: {}", url, error);
    co_return;
  }
  LoadedSplash = sprite;
  if (SplashFirstTime == 0) {
    SplashFirstTime = 1;
    if (SplashIsLoaded()) ShowSplash();
  }
}

void SplashAdsManager::ShowSplash() {
  int count = totalSplashLinks;
  if (SplashObject) SplashObject->SetActive(false);
  if (count < 1) return;
  CancelInvoke("ShowSplash");
  if (SplashIsLoaded()) {
    SplashShowed = true;
    SplashShownID = SplashlinkNumber;
    if (auto* image = SplashObject->GetComponent<Image>()) image->sprite = LoadedSplash;
    LoadedSplash = nullptr;
    if (!AppControllerAds::isAdMobSplashShowing) SplashObject->SetActive(true);
    int seconds = 0;
    std::string period = PreferencesStore::Get().GetString("SplashRefreshTime");
    if (CatalogueDocument::ParseCount(period, &seconds) && seconds > 0)
      Invoke("ShowSplash", static_cast<float>(seconds));
    else
      Log::Errorf(
          "cross-promotion: SplashRefreshTime '{}' is no whole number of seconds; the "
          "splash stays as it is",
          period);
  } else {
    SplashShowed = false;
  }
  RequestSplash();
}

void SplashAdsManager::ShowSplashVisual() {
  if (SplashObject) SplashObject->SetActive(true);
}

void SplashAdsManager::ClickSplash() {
  if (SplashShownID < 0 || SplashShownID >= int(splashPackages.size())) {
    Log::Warningf("cross-promotion: the splash on screen has left the list; no page opened");
    return;
  }
  Application::OpenURL("market://details?id=" + splashPackages[SplashShownID]);
}

void SplashAdsManager::HideSplash() {
  SplashShowed = false;
  CancelInvoke("ShowSplash");
  if (SplashObject) SplashObject->SetActive(false);
}

void SplashAdsManager::UpdateSplashList(int index) {
  if (index < 0 || index >= int(splashLinks.size())) return;
  splashLinks.erase(splashLinks.begin() + index);
  if (index < int(splashPackages.size())) splashPackages.erase(splashPackages.begin() + index);
  totalSplashLinks = static_cast<int>(splashLinks.size());
  if (totalSplashLinks == 0) {
    CancelInvoke("ShowSplash");
    HideSplash();
  }
  RequestSplash();
}

}  // namespace wh
