/*
 * Reports ad actions to analytics: each operation registered here logs one event under a name that
 * differs from its own, as InterstitialPlay logs "ShowInterstitial".
 */
#include "services/ad_event_logs.h"

#include "platform/core/registry.h"
#include "services/analytics_service.h"

namespace wh {

WH_COMPONENT(AdEventLogs) {
  t.Op("InterstitialPlay", &AdEventLogs::InterstitialPlay)
      .Op("ShowBannerAd", &AdEventLogs::ShowBannerAd)
      .Op("HideBannerAd", &AdEventLogs::HideBannerAd);
}

void AdEventLogs::InterstitialPlay() {
  AnalyticsService::Get().LogEvent("ShowInterstitial");
}
void AdEventLogs::ShowBannerAd() {
  AnalyticsService::Get().LogEvent("ShowBanner");
}
void AdEventLogs::HideBannerAd() {
  AnalyticsService::Get().LogEvent("HideBanner");
}

}  // namespace wh
