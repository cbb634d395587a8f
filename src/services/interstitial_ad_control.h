#pragma once
// An interstitial placement: shows a loaded interstitial when the button beside it is clicked,
// every `interval` seconds of play, or at the breaks the scene calls, at most once per interval.
// Play time is scaled time, so a paused game and the ad itself do not count.
#include "platform/animation/clip.h"
#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/registry.h"

namespace wh {

class InterstitialAdControl : public Component {
 public:
  enum class Trigger { Button, Timer, Breaks };
  Trigger trigger = Trigger::Button;
  // Timer: seconds of play between two ads. Breaks: the least seconds of play between two ads
  // (the first break counts from the start).
  float interval = 120;
  // For the ads this control shows; onAdNotReady when one was wanted and none was loaded.
  EventList onAdShown, onAdClosed, onAdNotReady;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  // Shows an interstitial if one is loaded (the click; callable from scene data in any mode).
  void ShowInterstitial();
  // A natural break in play: shows one if the interval has passed since the last.
  void Break();
  float playSinceLastAd() const { return sinceAd_; }

 private:
  bool Show();
  float sinceAd_ = 0;
  EventList::ListenerId clickListener_ = 0, closedListener_ = 0;
};

template <>
struct EnumNames<InterstitialAdControl::Trigger> {
  using T = InterstitialAdControl::Trigger;
  static inline const std::vector<std::pair<const char*, T>> list = {
      {"Button", T::Button}, {"Timer", T::Timer}, {"Breaks", T::Breaks}};
};
template <>
struct Codec<InterstitialAdControl::Trigger> : NamedEnumCodec<InterstitialAdControl::Trigger> {};

}  // namespace wh
