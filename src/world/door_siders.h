#pragma once
// One side of a door: the object the interaction ray and the enemy hit.
#include "platform/core/component.h"

namespace wh {

class Door;

class DoorSiders : public Component {
 public:
  int doorSideID = 0;  // 0 or 1
  Ref<Door> genDoor;
  bool isLibraryRoom = false;

  void InteractWithDoor();
};

}  // namespace wh
