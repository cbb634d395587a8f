/*
 * Registers the two event lists so that calls can be bound to them.
 */
#include "world/enable_disable.h"

#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(EnableDisable) {
  t.Field("onEnable", &EnableDisable::onEnable).Field("onDisable", &EnableDisable::onDisable);
}

}  // namespace wh
