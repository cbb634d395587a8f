#pragma once
// A consent toggle (privacy or age): a click flips its tick and the accept button, each from its
// own current state.
#include "platform/core/component.h"

namespace wh {

class Button;

class toggleOnOff : public Component {
 public:
  bool isAgeToggle = false;                 // kept for the scene data
  inline static bool isAgeToggled = false;  // kept; nothing reads them
  inline static bool isPrivacyToggled = false;
  Ref<GameObject> myToggle;  // the tick
  Ref<Button> accepted;      // the accept button

  void ToggleClicked();
};

}  // namespace wh
