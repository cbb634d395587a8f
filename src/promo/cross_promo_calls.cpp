#include "promo/cross_promo_calls.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "promo/cp_ads_manager.h"

namespace wh {

WH_COMPONENT(CrossPromoCalls) {
  t.Field("interstitialOnStart", &CrossPromoCalls::interstitialOnStart)
      .Field("rateUsOnStart", &CrossPromoCalls::rateUsOnStart)
      .Field("hideBanner", &CrossPromoCalls::hideBanner)
      .Op("ShowInterstitial", &CrossPromoCalls::ShowInterstitial)
      .Op("ShowRateUsDB", &CrossPromoCalls::ShowRateUsDB)
      .Op("CloseRateUsDB", &CrossPromoCalls::CloseRateUsDB);
}

namespace {
// The manager is made by an earlier scene; without one there is simply no cross-promotion.
CP_AdsManager* Manager() {
  if (!CP_AdsManager::cp) Log::Warning("cross-promotion: no CP_AdsManager; nothing shown");
  return CP_AdsManager::cp;
}
}  // namespace

void CrossPromoCalls::Start() {
  if (hideBanner) {
    CP_AdsManager::bannerHeld = true;
    if (CP_AdsManager::cp) CP_AdsManager::cp->HideBanner();
  }
  if (rateUsOnStart) ShowRateUsDB();
  if (interstitialOnStart) ShowInterstitial();
}

// The next scene gets the banner back, with the picture that loaded meanwhile.
void CrossPromoCalls::OnDestroy() {
  if (!hideBanner || !started()) return;
  CP_AdsManager::bannerHeld = false;
  if (CP_AdsManager::cp) CP_AdsManager::cp->ShowBanner();
}

void CrossPromoCalls::ShowInterstitial() {
  if (CP_AdsManager* m = Manager()) m->ShowInterstitial();
}

void CrossPromoCalls::ShowRateUsDB() {
  if (CP_AdsManager* m = Manager()) m->ShowRateUsDB();
}

void CrossPromoCalls::CloseRateUsDB() {
  if (CP_AdsManager* m = Manager()) m->CloseRateUsDB();
}

}  // namespace wh
