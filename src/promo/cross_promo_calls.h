#pragma once
// A scene's way to the cross-promotion manager, which lives on from the scene that made it: the
// scene's UI events bind to these, and the scene can ask for an interstitial or the rate-us
// dialog as it starts.
#include "platform/core/component.h"

namespace wh {

class CrossPromoCalls : public Component {
 public:
  bool interstitialOnStart = false;
  bool rateUsOnStart = false;

  void Start() override;
  void ShowInterstitial();
  void ShowRateUsDB();
  void CloseRateUsDB();
};

}  // namespace wh
