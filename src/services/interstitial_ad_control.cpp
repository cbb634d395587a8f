/*
 * Shows interstitials on a button click, on a timer or at breaks called by the scene. All of them
 * go through Show, which refuses when no ad is loaded or one is already on screen. The callers
 * differ in how they take a refusal: a click asks for a new load and raises onAdNotReady, a break
 * only raises the event, and the timer simply tries again on a later frame.
 */
#include "services/interstitial_ad_control.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "services/ad_mediation.h"

namespace wh {

WH_COMPONENT(InterstitialAdControl) {
  t.Field("trigger", &InterstitialAdControl::trigger)
      .Field("interval", &InterstitialAdControl::interval)
      .Field("onAdShown", &InterstitialAdControl::onAdShown)
      .Field("onAdClosed", &InterstitialAdControl::onAdClosed)
      .Field("onAdNotReady", &InterstitialAdControl::onAdNotReady)
      .Op("ShowInterstitial", &InterstitialAdControl::ShowInterstitial)
      .Op("Break", &InterstitialAdControl::Break);
}

void InterstitialAdControl::Start() {
  AdMediation::Get().LoadInterstitial();
  if (trigger != Trigger::Button) return;
  if (auto* b = GetComponent<Button>())
    clickListener_ = b->onClick.AddListener([self = Ref<InterstitialAdControl>(this)] {
      if (self) self->ShowInterstitial();
    });
  else
    Log::Warningf("ads: the interstitial control on '{}' has no button to wait for",
                  gameObject()->Path());
}

void InterstitialAdControl::OnDestroy() {
  if (auto* b = GetComponent<Button>(); b && clickListener_)
    b->onClick.RemoveListener(clickListener_);
  // findService may yield null, so teardown also works when the ad service does not exist.
  if (auto* ads = engine().findService<AdMediation>(); ads && closedListener_)
    ads->onInterstitialAdClosedEvent.RemoveListener(closedListener_);
}

void InterstitialAdControl::Update() {
  sinceAd_ += Time::deltaTime();
  // A timer that comes due with nothing loaded waits for the next ad to arrive.
  if (trigger == Trigger::Timer && sinceAd_ >= interval && AdMediation::IsInterstitialAdLoaded())
    Show();
}

void InterstitialAdControl::ShowInterstitial() {
  if (Show()) return;
  Log::Info("ads: interstitial not ready yet");
  AdMediation::Get().LoadInterstitial();
  onAdNotReady.Invoke();
}

void InterstitialAdControl::Break() {
  // With the default interval of 120, a break after 90 seconds is ignored without any event. A
  // refused Show leaves sinceAd_ running, so the next break may try at once.
  if (sinceAd_ < interval) return;
  if (!Show()) onAdNotReady.Invoke();
}

bool InterstitialAdControl::Show() {
  AdMediation& ads = AdMediation::Get();
  if (!AdMediation::IsInterstitialAdLoaded() || ads.adOnScreen()) return false;
  sinceAd_ = 0;
  // A non-zero closedListener_ means a close is still awaited, which keeps this control from
  // registering twice. Registering before the ad opens means its close cannot be missed.
  if (!closedListener_)
    closedListener_ = ads.onInterstitialAdClosedEvent.AddListener(
        [self = Ref<InterstitialAdControl>(this), &ads] {
          if (!self) return;
          // The listener removes itself first, so ads shown by other controls do not raise this
          // onAdClosed, and a handler that shows another ad can register afresh.
          ads.onInterstitialAdClosedEvent.RemoveListener(self->closedListener_);
          self->closedListener_ = 0;
          self->onAdClosed.Invoke();
        });
  AdMediation::ShowInterstitialAd();
  onAdShown.Invoke();
  return true;
}

}  // namespace wh
