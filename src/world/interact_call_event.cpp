/*
 * Registers the event list and InteractCall, the operation that invokes it.
 */
#include "world/interact_call_event.h"

#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(InteractCallEvent) {
  t.Field("interactEvent", &InteractCallEvent::interactEvent)
      .Op("InteractCall", &InteractCallEvent::InteractCall);
}

}  // namespace wh
