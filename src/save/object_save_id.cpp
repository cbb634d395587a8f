/*
 * Turns a scene object into the values the save file keeps. Awake schedules Delay, which finds the
 * save manager and adds this object to its objectsToSave; OnDestroy takes it out through the
 * reference kept then. When the game is saved, GetElement has Values read the transform or
 * component that the kind calls for and writes the result under the given root.
 */
#include "save/object_save_id.h"

#include <algorithm>

#include "actors/trigger_events.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "save/save_game_manager.h"
#include "save/saved_instance.h"
#include "world/door.h"
#include "world/lock.h"
#include "world/puzzle_block.h"

namespace wh {

WH_COMPONENT(ObjectSaveID) {
  t.Field("objectID", &ObjectSaveID::objectID)
      .Field("objectType", &ObjectSaveID::objectType)
      .Op("Delay", &ObjectSaveID::Delay);
}

void ObjectSaveID::Awake() {
  Invoke("Delay", 1);
}

void ObjectSaveID::Delay() {
  SaveGameManager* manager = engine().FindObjectOfType<SaveGameManager>();
  // Without a manager the object stays unregistered and saveManager unset, so OnDestroy has
  // nothing to undo.
  if (!manager) return;
  saveManager = manager;
  manager->objectsToSave.emplace_back(this);
}

void ObjectSaveID::OnDestroy() {
  SaveGameManager* manager = saveManager.get();
  if (!manager) return;
  auto& list = manager->objectsToSave;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Ref<ObjectSaveID>& r) { return r.get() == this; }),
             list.end());
}

// Items need only their transform and switchables only their id, so neither can lack a component.
const char* ObjectSaveID::MissingComponent() const {
  switch (objectType) {
    case ObjectType::door:
      return GetComponent<Door>() ? nullptr : "Door";
    case ObjectType::puzzle:
      return GetComponent<PuzzleBlock>() ? nullptr : "PuzzleBlock";
    case ObjectType::locks:
      return GetComponent<Lock>() ? nullptr : "Lock";
    case ObjectType::triggerEvent:
      return GetComponent<TriggerEvents>() ? nullptr : "TriggerEvents";
    case ObjectType::item:
    case ObjectType::switchable:
      break;
  }
  return nullptr;
}

SavedInstance ObjectSaveID::Values() const {
  SavedInstance s;
  s.id = objectID;
  s.kind = objectType;
  auto missing = [&](const char* type) {
    Log::Warningf("save: '{}' is saved as {} but has no {}; only its id is written",
                  gameObject()->Path(), KindName(objectType), type);
    // Falling back to the kind without values still leaves an element with this id in the file.
    // That matters on continue: an object whose id has no element there is destroyed.
    s.kind = ObjectType::switchable;
  };
  switch (objectType) {
    case ObjectType::item:
      s.position = transform().position();
      s.euler = transform().eulerAngles();
      break;
    case ObjectType::door:
      if (const Door* d = GetComponent<Door>()) {
        s.locked = d->locked;
        s.state = d->state;
        s.locks = d->locksCount;
      } else {
        missing("Door");
      }
      break;
    case ObjectType::switchable:
      break;
    case ObjectType::puzzle:
      if (const PuzzleBlock* b = GetComponent<PuzzleBlock>()) {
        s.puzzleID = b->ID;
        // A puzzle's rotation is not recorded, unlike an item's or a lock's, and restoring sets
        // only its position and ID.
        s.position = transform().position();
      } else {
        missing("PuzzleBlock");
      }
      break;
    case ObjectType::locks:
      if (const Lock* l = GetComponent<Lock>()) {
        s.lockState = l->isOpen;
        s.position = transform().position();
        s.euler = transform().eulerAngles();
      } else {
        missing("Lock");
      }
      break;
    case ObjectType::triggerEvent:
      if (const TriggerEvents* t = GetComponent<TriggerEvents>())
        s.triggerState = t->activated;
      else
        missing("TriggerEvents");
      break;
  }
  return s;
}

pugi::xml_node ObjectSaveID::GetElement(pugi::xml_node root) const {
  return Values().Write(root);
}

}  // namespace wh
