#pragma once
// The inventory panel: one button per collectable (index = item id) that takes a collected item
// back into the hand. Opening it pauses the game; the area around the buttons closes it.
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace wh {

class Button;
class Inventory;

class InventoryPanel : public Component {
 public:
  std::vector<Ref<GameObject>> InventoryObject;  // the buttons, index = item id
  Ref<Inventory> ref_Inventory;

  void Start() override;
  void OpenInventoryPanel();
  void ClickableArea();
  void OnInventoryButtonClicked(Button* btnName);
  // Enables the buttons whose item's key holds `prefValue`.
  void SetInventoryData(std::string prefValue);

  // Button `id`, or null (one log line) when the panel has none.
  GameObject* ButtonFor(int id);
  // Button `id` becomes available: interactable, its picture shown.
  void MarkCollected(int id);
  // Button `id` is done with: not interactable, picture hidden, labelled "Used".
  void MarkUsed(int id);
};

}  // namespace wh
