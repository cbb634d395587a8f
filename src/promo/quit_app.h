#pragma once
// The back key quits the app, unless the cross-promotion interstitial is on screen: then the back
// key closes the ad instead (CP_AdsManager). Placed in the scenes where back means "leave".
#include "platform/core/component.h"

namespace wh {

class QuitAPP : public Component {
 public:
  void Update() override;
};

}  // namespace wh
