#pragma once
// Keyboard and gamepad use of a panel: while a focus group is shown, the arrow keys or the left
// stick move a visible focus between its buttons and sliders (a focused slider takes left and
// right), Submit (Return, A) presses the focused button and Cancel (Esc, B) raises onCancel. The
// group shown last leads, so a dialog over a panel takes the keys until it is hidden.
#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace wh {

class FocusGroup : public Component {
 public:
  Ref<GameObject> firstSelected;  // focused first; default: the first control of the group
  EventList onCancel;

  void OnEnable() override;
  void OnDisable() override;
  // Raises onCancel: Cancel pressed while this group leads.
  void Cancel();
};

}  // namespace wh
