/*
 * Passes a press on one side of a door to the Door shared by both sides, adding the side's number,
 * from which the door picks its opening clip.
 */
#include "world/door_siders.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "world/door.h"

namespace wh {

WH_COMPONENT(DoorSiders) {
  t.Field("doorSideID", &DoorSiders::doorSideID)
      .Field("genDoor", &DoorSiders::genDoor)
      .Field("isLibraryRoom", &DoorSiders::isLibraryRoom)
      .Op("InteractWithDoor", &DoorSiders::InteractWithDoor);
}

void DoorSiders::InteractWithDoor() {
  if (!genDoor) {
    Log::Warningf("door: the side '{}' has no door (genDoor)", gameObject()->Path());
    return;
  }
  genDoor->InteractDoor(doorSideID);
}

}  // namespace wh
