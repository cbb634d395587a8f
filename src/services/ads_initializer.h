#pragma once
// Starts the ad service once per run. The first copy is kept across scene loads; a copy that
// comes later (the same scene entered again) removes itself. It also raises the service's
// full-screen ad events for scene bindings, whoever showed the ad; since only the first copy
// lives on, bind them to components on its own object.
#include <string>

#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace wh {

class AdsInitializer : public Component {
 public:
  bool enablePrivacyDialog = false;  // ask once before ads are served
  std::string privacyPolicyUrl;
  std::string termsOfServiceUrl;

  EventList onInterstitialOpened, onInterstitialClosed, onRewardedVideoOpened,
      onRewardedVideoClosed;

  static inline Ref<AdsInitializer> instance;

  void Awake() override;
  void OnDestroy() override;
  // The privacy dialog's buttons.
  void AcceptPrivacy();
  void OpenPrivacyPolicy();
  void OpenTermsOfService();

 private:
  void ShowPrivacyDialog();
  void Relay();
  Ref<GameObject> dialog_;
  std::vector<std::pair<EventList*, EventList::ListenerId>> relays_;
};

}  // namespace wh
