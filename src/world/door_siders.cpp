#include "world/door_siders.h"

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
  genDoor->InteractDoor(doorSideID);
}

}  // namespace wh
