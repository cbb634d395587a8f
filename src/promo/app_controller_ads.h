#pragma once
// Flags of the ad glue that the cross-promotion reads: while the ad service's own banner or
// splash is on screen the cross-promotion holds back.
namespace wh {

struct AppControllerAds {
  static inline bool isAdMobBannerShowing = false;
  static inline bool isAdMobSplashShowing = false;
  // Quietens the installed-app check's diagnostic line.
  static inline bool PutOffLogs = true;
};

}  // namespace wh
