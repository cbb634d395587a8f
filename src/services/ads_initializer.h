#pragma once
// Starts the ad service once per run. The first copy is kept across scene loads; a copy that
// comes later (the same scene entered again) removes itself.
#include <string>

#include "platform/core/component.h"

namespace wh {

class AdsInitializer : public Component {
 public:
  bool enablePrivacyDialog = false;  // ask once before ads are served
  std::string privacyPolicyUrl;
  std::string termsOfServiceUrl;

  static inline Ref<AdsInitializer> instance;

  void Awake() override;
  // The privacy dialog's buttons.
  void AcceptPrivacy();
  void OpenPrivacyPolicy();
  void OpenTermsOfService();

 private:
  void ShowPrivacyDialog();
  Ref<GameObject> dialog_;
};

}  // namespace wh
