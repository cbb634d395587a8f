#pragma once
// A scene's way to the cross-promotion manager, which lives on from the scene that made it: the
// scene's UI events bind to these, and the scene can ask for an interstitial or the rate-us
// dialog as it starts, or keep the banner away while it is up (the house: the banner would cover
// its controls).
#include "platform/core/component.h"

namespace wh {

class CrossPromoCalls : public Component {
 public:
  bool interstitialOnStart = false;
  bool rateUsOnStart = false;
  bool hideBanner = false;

  void Start() override;
  void OnDestroy() override;
  void ShowInterstitial();
  void ShowRateUsDB();
  void CloseRateUsDB();
};

}  // namespace wh
