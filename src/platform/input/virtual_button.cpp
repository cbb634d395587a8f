/*
 * Presses and releases the named button through the input layer, so onDown runs not inside Press
 * but in a later Update that sees the button go down; an empty name disables both.
 */
#include "platform/input/virtual_button.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"

namespace wh {

WH_COMPONENT(VirtualButton) {
  t.Field("buttonName", &VirtualButton::buttonName)
      .Field("onDown", &VirtualButton::onDown)
      .Op("Press", &VirtualButton::Press);
}

void VirtualButton::Press() {
  if (buttonName.empty()) return;
  Input& in = Input::Get();
  in.SetButtonDown(buttonName);
  in.SetButtonUp(buttonName);
}

void VirtualButton::Update() {
  if (buttonName.empty() || onDown.empty()) return;
  if (Input::Get().GetButtonDown(buttonName)) onDown.Invoke();
}

}  // namespace wh
