/*
 * Update polls the back key once a frame and reads the interstitial's static flag at that moment.
 */
#include "promo/quit_app.h"

#include "platform/bridge/application.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "promo/cp_ads_manager.h"

namespace wh {

WH_COMPONENT(QuitAPP) {}

void QuitAPP::Update() {
  if (Input::Get().GetBackKeyDown() && !CP_AdsManager::InterstitialShowed) Application::Quit();
}

}  // namespace wh
