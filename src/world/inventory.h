#pragma once
// The player's hand: at most one item, parented to one of the hand anchors. A plain item can be
// dropped (drop button); a collectable is put away (hidden in the hand) when another is taken and
// used up at locks and doors.
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace wh {

class Image;
class ItemsDatabase;

class Inventory : public Component {
 public:
  std::vector<Ref<GameObject>> handsPos;  // the hand anchors
  Ref<ItemsDatabase> database;
  int CurrentItemID = -1;  // -1: the hand is empty
  Ref<GameObject> CurrentItem;
  int itemCameraLayerID = 0;  // the layer of a held item
  int itemLayerID = 0;        // the layer a dropped item returns to
  int currentHandPos = 0;
  Ref<Image> DropButton;  // enabled only while a plain item is held

  void Awake() override;
  void Start() override;
  void AddItem(int ID, GameObject* ItemGO);
  void DropItem();
  void RemoveItem();
  void PlayItemAnim(std::string animName);
  void HighlightKeyEffects(bool isEnable);
  int GetDatabaseID(int id) const;

 private:
  void EnableDropButton(bool on);
};

}  // namespace wh
