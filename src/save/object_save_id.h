#pragma once
// The save identity of a scene object: its save id and its kind, which decides what the save file
// records of it. It registers with the scene's save manager one second after it is created and
// leaves the list when it is destroyed.
#include <pugixml.hpp>

#include "platform/core/component.h"

namespace wh {

class SaveGameManager;
struct SavedInstance;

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
  Ref<SaveGameManager> saveManager;

  void Awake() override;
  void OnDestroy() override;
  // Registration with the scene's save manager; a delayed call one second after creation.
  void Delay();
  // Appends this object's "instance" element to `root` and returns it; none for a kind out of
  // range.
  pugi::xml_node GetElement(pugi::xml_node root) const;
  // The values this object's kind records, as they are now.
  SavedInstance Values() const;
  // The component this object's kind is saved from, when the object has none ("PuzzleBlock" for
  // a puzzle without one); null when the kind needs none or it is there.
  const char* MissingComponent() const;
};

}  // namespace wh
