#include "promo/splash_ads_manager.h"

#include "platform/bridge/application.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(SplashAdsManager) {}

bool SplashAdsManager::IsAppInstalled(std::string_view bundleID) {
  bool installed = Application::IsAppInstalled(bundleID);
  if (installed) Log::Infof("App Is Installed");
  return installed;
}

}  // namespace wh
