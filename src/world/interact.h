#pragma once
// The interaction ray, cast every frame from its object: what it rests on (an object with the
// interactive tag) is the target, whose name is printed, outline lit and interact button enabled;
// "Interact" acts on it: its own event list, an item to pick up, a lock, a door side or the cage.
// Story steps ride on it: looking at two objects and the first pick-up of each collectable.
#include <string>

#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/physics/physics.h"

namespace wh {

class Animator;
class Image;
class Inventory;
class Item;
class Lock;
class DoorSiders;
class PlayerController;

class Interact : public Component {
 public:
  float rayDistance = 2.5f;
  LayerMask interactLayers;  // every collider on these stops the ray
  std::string interactTag;   // a target carries it
  Ref<Inventory> inventory;
  Ref<Image> interactButton;
  Ref<PlayerController> player;  // taken from the inventory's object
  Ref<GameObject> inventoryPanel;
  Ref<GameObject> interactPanel;
  Ref<Animator> policeManAC;

  // Registers when created.
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  GameObject* RayCastCheck();
  // The whole per-frame step (what Update runs).
  void Step();
  void SetInteractiveObjectName();
  void HighlightKey();
  // The objective step of the first pick-up of the collectable `item`.
  void UpdateObjective(Item& item);
  void PlayAd();
  void OnInterstitialAdClosedEvent();
  void DestroyPoliceMan();

  GameObject* target() const { return target_; }

 private:
  void NoTarget();
  void PickUp(Item& item);
  void UseLock(Lock& lock);
  void UseDoor(DoorSiders& side);
  GameObject* target_ = nullptr;  // valid during one step only
  EventList::ListenerId closedListener_ = 0;
};

}  // namespace wh
