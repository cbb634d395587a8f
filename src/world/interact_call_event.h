#pragma once
// An interactive object that does something of its own when used (a hiding place, a switch): the
// calls bound in the scene.
#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace wh {

class InteractCallEvent : public Component {
 public:
  EventList interactEvent;

  void InteractCall() { interactEvent.Invoke(); }
};

}  // namespace wh
