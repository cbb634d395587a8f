/*
 * Flips a tick and an accept button's interactable flag on each click; the two agree only if the
 * scene starts them in step.
 */
#include "menu/toggle_on_off.h"

#include "platform/core/registry.h"
#include "platform/ui/button.h"

namespace wh {

WH_COMPONENT(toggleOnOff) {
  t.Field("isAgeToggle", &toggleOnOff::isAgeToggle)
      .Field("myToggle", &toggleOnOff::myToggle)
      .Field("accepted", &toggleOnOff::accepted)
      .Op("ToggleClicked", &toggleOnOff::ToggleClicked);
}

void toggleOnOff::ToggleClicked() {
  myToggle->SetActive(!myToggle->activeSelf());
  Button& accept = *accepted;
  accept.interactable = !accept.interactable;
}

}  // namespace wh
