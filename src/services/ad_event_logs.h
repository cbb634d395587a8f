#pragma once
// Analytics events for ad events bound in scene data.
#include "platform/core/component.h"

namespace wh {

class AdEventLogs : public Component {
 public:
  void InterstitialPlay();
  void ShowBannerAd();
  void HideBannerAd();
};

}  // namespace wh
