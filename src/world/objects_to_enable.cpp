/*
 * Switches on each object in a list filled from the scene data, skipping entries that are unset.
 */
#include "world/objects_to_enable.h"

#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(ObjectsToEnable) {
  t.Field("Objects", &ObjectsToEnable::Objects)
      .Op("EnableObjects", &ObjectsToEnable::EnableObjects);
}

void ObjectsToEnable::EnableObjects() {
  for (auto& o : Objects)
    if (o) o->SetActive(true);
}

}  // namespace wh
