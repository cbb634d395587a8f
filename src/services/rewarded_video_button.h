#pragma once
// A button that shows a rewarded video when one is loaded (else it only logs), and raises its
// events for the videos it showed; reward-received comes once per earned reward.
#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace wh {

class RewardedVideoButton : public Component {
 public:
  EventList onAdOpened, onAdClosed, onRewardReceived, onAdFailed;

  void Start() override;
  void OnDestroy() override;
  // The click: also callable from scene data.
  void ShowRewardedVideo();

 private:
  EventList::ListenerId listener_ = 0;
};

}  // namespace wh
