/*
 * Keeps the held object, its id and its hand anchor in step while items are taken, put away,
 * dropped or used up. AddItem first deals with what is already held, then stops the new object's
 * physics, parents it to an anchor and moves it to the held layer. DropItem reverses this, while
 * RemoveItem destroys the object. Interact compares CurrentItemID with locks and keys, so both set
 * it back to -1.
 */
#include "world/inventory.h"

#include "gameplay/game_controller.h"
#include "platform/animation/animation.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/outline_highlight.h"
#include "platform/ui/image.h"
#include "world/item.h"
#include "world/items_database.h"

namespace wh {

WH_COMPONENT(Inventory) {
  t.Field("handsPos", &Inventory::handsPos)
      .Field("database", &Inventory::database)
      .Field("itemCameraLayerID", &Inventory::itemCameraLayerID)
      .Field("itemLayerID", &Inventory::itemLayerID)
      .Field("DropButton", &Inventory::DropButton)
      .Op("DropItem", &Inventory::DropItem)
      .Op("RemoveItem", &Inventory::RemoveItem)
      .Op("PlayItemAnim", &Inventory::PlayItemAnim)
      .Op("HighlightKeyEffects", &Inventory::HighlightKeyEffects);
}

namespace {
// No object, or one without an Item, counts as plain.
bool IsCollectable(const GameObject* o) {
  const Item* item = o ? o->GetComponent<Item>() : nullptr;
  return item && item->adInInventory;
}
void SetKinematic(GameObject* o, bool on) {
  if (auto* rb = o->GetComponent<Rigidbody>()) rb->isKinematic = on;
}
}  // namespace

void Inventory::Awake() {
  EnableDropButton(false);
  CurrentItemID = -1;
  GameController::Instance->ref_Inventory = this;
  // A held item rides in front of the body on its own layer (never the default one, which the
  // floors are on); it must not stop the body walking.
  if (itemCameraLayerID > 0 && itemCameraLayerID != gameObject()->layer)
    Physics::IgnoreLayerCollision(gameObject()->layer, itemCameraLayerID);
}

void Inventory::Start() {
  GameController::Instance->ref_Inventory = this;
}

void Inventory::EnableDropButton(bool on) {
  if (DropButton) DropButton->SetEnabled(on);
}

void Inventory::AddItem(int ID, GameObject* ItemGO) {
  if (!ItemGO) {
    Log::Warningf("inventory: item {} has no object to take", ID);
    return;
  }
  // A held collectable is hidden when a different object arrives. A plain item is dropped, and so
  // is a collectable that is being taken a second time, which is then picked up afresh.
  if (GameObject* held = CurrentItem) {
    HighlightKeyEffects(false);
    if (IsCollectable(held) && held != ItemGO)
      held->SetActive(false);  // put away: it stays in the hand, hidden
    else
      DropItem();
  }
  CurrentItemID = ID;
  CurrentItem = ItemGO;
  // Physics would otherwise move the object off its anchor.
  SetKinematic(ItemGO, true);
  // An id the database does not know is still held, at the first anchor.
  int entry = GetDatabaseID(ID);
  if (entry < 0)
    Log::Warningf("inventory: no item database entry has id {} ('{}'); held at the first hand", ID,
                  ItemGO->Path());
  // With 2 anchors a `handPosID` of 1 is used as it stands, while 2 or -1 falls back to anchor 0
  // below.
  currentHandPos = entry < 0 ? 0 : database->Items[entry].handPosID;
  if (currentHandPos < 0 || currentHandPos >= static_cast<int>(handsPos.size())) {
    Log::Warningf("inventory: hand anchor {} of item {} does not exist ({} anchors)",
                  currentHandPos, ID, handsPos.size());
    currentHandPos = 0;
  }
  // Without a usable anchor the object stays where it is but still counts as held.
  if (!handsPos.empty() && handsPos[currentHandPos]) {
    GameObject* anchor = handsPos[currentHandPos];
    ItemGO->SetParent(anchor, false);
    ItemGO->transform.SetLocalPosition({0, 0, 0});
    ItemGO->transform.SetRotation(anchor->transform.rotation());
  }
  ItemGO->layer = itemCameraLayerID;
  // A collectable gets no drop button; DropItem has already switched it off for a plain item that
  // was held before.
  if (!IsCollectable(ItemGO)) EnableDropButton(true);
  HighlightKeyEffects(true);
  if (const Item* item = ItemGO->GetComponent<Item>())
    Log::Infof("inventory: holding '{}'", item->itemName);
}

void Inventory::DropItem() {
  GameObject* held = CurrentItem;
  if (!held) return;
  // Must come before the reference is cleared, because the highlight acts on CurrentItem.
  HighlightKeyEffects(false);
  held->layer = itemLayerID;
  CurrentItemID = -1;
  // Keeps the world position, so the item falls from where it was held.
  held->SetParent(nullptr, true);
  SetKinematic(held, false);
  EnableDropButton(false);
  CurrentItem.reset();
  if (const Item* item = held->GetComponent<Item>())
    Log::Infof("inventory: dropped '{}'", item->itemName);
}

void Inventory::RemoveItem() {
  GameObject* held = CurrentItem;
  if (!held) return;
  Item* item = held->GetComponent<Item>();
  if (item) {
    // Runs while the item still exists; its object is destroyed just after.
    item->OnUsed();
    Log::Infof("inventory: '{}' is used up", item->itemName);
  }
  engine().Destroy(held);
  CurrentItemID = -1;
  EnableDropButton(false);
  CurrentItem.reset();
}

void Inventory::PlayItemAnim(std::string animName) {
  if (currentHandPos < 0 || currentHandPos >= static_cast<int>(handsPos.size())) {
    Log::Warningf("inventory: no hand anchor {} to play '{}' on", currentHandPos, animName);
    return;
  }
  GameObject* anchor = handsPos[currentHandPos].require();
  Animation* anim = anchor->GetComponent<Animation>();
  // The Animation may sit on the anchor or on its first child; further children are not searched.
  if (!anim && anchor->transform.childCount() > 0)
    anim = anchor->transform.GetChild(0)->gameObject()->GetComponent<Animation>();
  if (!anim) {
    Log::Warningf("inventory: the hand '{}' has no Animation to play '{}'", anchor->Path(),
                  animName);
    return;
  }
  anim->Play(animName);
}

void Inventory::HighlightKeyEffects(bool isEnable) {
  if (!CurrentItem) return;
  if (auto* outline = CurrentItem->GetComponent<OutlineHighlight>()) outline->SetEnabled(isEnable);
}

// Returns a position in Items, not an id: if the entry at index 2 has id 7, asking for 7 gives 2.
// The first match wins among duplicates, and -1 means an unknown id or no database.
int Inventory::GetDatabaseID(int id) const {
  if (!database) return -1;
  const auto& items = database->Items;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].id == id) return static_cast<int>(i);
  return -1;
}

}  // namespace wh
