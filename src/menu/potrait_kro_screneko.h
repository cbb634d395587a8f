#pragma once
// The start scene's settings and consent gate: until the player has accepted the privacy and age
// terms ("Accepted"), the consent screen is shown; afterwards what follows it. Also keeps the
// screen awake, sets the frame rate and fits the camera to the screen's aspect ratio.
#include "platform/core/component.h"

namespace wh {

class PotraitKroScreneko : public Component {
 public:
  bool isConsent = false;
  Ref<GameObject> consentObj;
  Ref<GameObject> consentNext;
  bool sleepTime_On = false;

  static constexpr int kFrameRate = 60;

  void OnEnable() override;
  // The consent screen's accept button: stores "Accepted" = 1 and moves on.
  void Accept();
};

}  // namespace wh
