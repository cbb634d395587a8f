#pragma once
// Calls bound in the scene when its object is shown and when it is hidden.
#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace wh {

class EnableDisable : public Component {
 public:
  EventList onEnable;
  EventList onDisable;

  void OnEnable() override { onEnable.Invoke(); }
  void OnDisable() override { onDisable.Invoke(); }
};

}  // namespace wh
