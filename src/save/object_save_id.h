#pragma once
// The save identity of a scene object: its save id and what kind of object it is. Declared here
// with what the story rules of the world read (the id); registration with the save manager and the
// save file's elements are built on top of it.
#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace wh {

// Scene data gives the kind as its number (0 item ... 5 triggerEvent), as the save file does.
enum class ObjectType {
  item = 0,
  door = 1,
  switchable = 2,
  puzzle = 3,
  locks = 4,
  triggerEvent = 5
};

class ObjectSaveID : public Component {
 public:
  int objectID = 0;
  ObjectType objectType = ObjectType::door;
};

}  // namespace wh
