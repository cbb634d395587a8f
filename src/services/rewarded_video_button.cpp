/*
 * Shows a rewarded video on a click and passes the ad service's callbacks on as scene events.
 * Start asks for the first load ahead of time so that a video can be ready by the first click.
 */
#include "services/rewarded_video_button.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "services/ad_mediation.h"

namespace wh {

WH_COMPONENT(RewardedVideoButton) {
  t.Field("onAdOpened", &RewardedVideoButton::onAdOpened)
      .Field("onAdClosed", &RewardedVideoButton::onAdClosed)
      .Field("onRewardReceived", &RewardedVideoButton::onRewardReceived)
      .Field("onAdFailed", &RewardedVideoButton::onAdFailed)
      .Op("ShowRewardedVideo", &RewardedVideoButton::ShowRewardedVideo);
}

void RewardedVideoButton::Start() {
  AdMediation::Get().LoadRewardedVideo();
  // A Button is optional: without one, the video can still be shown through the ShowRewardedVideo
  // operation.
  if (auto* b = GetComponent<Button>())
    listener_ = b->onClick.AddListener([self = Ref<RewardedVideoButton>(this)] {
      if (self) self->ShowRewardedVideo();
    });
}

void RewardedVideoButton::OnDestroy() {
  if (auto* b = GetComponent<Button>(); b && listener_) b->onClick.RemoveListener(listener_);
}

void RewardedVideoButton::ShowRewardedVideo() {
  AdMediation& ads = AdMediation::Get();
  if (!ads.IsRewardedVideoLoaded()) {
    Log::Info("ads: rewarded video not ready yet");
    // This only asks for a load. No event is raised and the video does not open by itself, so
    // another call is needed.
    ads.LoadRewardedVideo();
    return;
  }
  // The callbacks can run after this component is gone, so each one holds its own Ref and checks
  // it.
  Ref<RewardedVideoButton> self(this);
  RewardedCallbacks cb;
  cb.opened = [self] {
    if (self) self->onAdOpened.Invoke();
  };
  cb.closed = [self] {
    if (self) self->onAdClosed.Invoke();
  };
  cb.rewarded = [self] {
    if (self) self->onRewardReceived.Invoke();
  };
  cb.failed = [self](const std::string&) {
    if (self) self->onAdFailed.Invoke();
  };
  ads.ShowRewardedVideo(std::move(cb));
}

}  // namespace wh
