/*
 * Switches listed slot objects on by index and off together, and publishes the most recently
 * started handler through a static reference.
 */
#include "services/native_ad_handler.h"

#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(NativeAdHandler) {
  t.Field("nativeAdsList", &NativeAdHandler::nativeAdsList)
      .Op("EnableCustomNativeAd", &NativeAdHandler::EnableCustomNativeAd)
      .Op("HideAllNAtives", &NativeAdHandler::HideAllNAtives);
}

void NativeAdHandler::Start() {
  ref_NativeHandler = this;
}

// An index outside the list is ignored. Slots already on stay on.
void NativeAdHandler::EnableCustomNativeAd(int ind) {
  if (ind < 0 || ind >= static_cast<int>(nativeAdsList.size())) return;
  nativeAdsList[ind]->SetActive(true);
}

void NativeAdHandler::HideAllNAtives() {
  for (auto& slot : nativeAdsList) slot->SetActive(false);
}

}  // namespace wh
