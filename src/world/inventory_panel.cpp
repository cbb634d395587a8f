/*
 * Presents collected items as buttons and puts the chosen one back into the player's hand.
 * Preferences store each item's progress under its database name, and "true" there lets a click
 * hand it out. An item's number is also its index in InventoryObject, where a button's first child
 * is its picture and the second its label. Opening the panel stops game time and ClickableArea
 * starts it again.
 */
#include "world/inventory_panel.h"

#include "gameplay/game_controller.h"
#include "gameplay/sound_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "world/inventory.h"
#include "world/inventory_id.h"
#include "world/items_database.h"

namespace wh {

WH_COMPONENT(InventoryPanel) {
  t.Field("InventoryObject", &InventoryPanel::InventoryObject)
      .Field("ref_Inventory", &InventoryPanel::ref_Inventory)
      .Op("OpenInventoryPanel", &InventoryPanel::OpenInventoryPanel)
      .Op("ClickableArea", &InventoryPanel::ClickableArea)
      .Op("OnInventoryButtonClicked", &InventoryPanel::OnInventoryButtonClicked)
      .Op("SetInventoryData", &InventoryPanel::SetInventoryData);
}

namespace {
void Click() {
  if (SoundManager* s = GameController::Instance->ref_SoundManager) s->BtnClickSound();
}
GameObject* Child(GameObject* o, int i) {
  // Index 1 needs at least two children; with fewer the result is null and the callers skip that
  // part.
  return o->transform.childCount() > i ? o->transform.GetChild(i)->gameObject() : nullptr;
}
}  // namespace

void InventoryPanel::Start() {
  GameController::Instance->ref_InventoryPanel = this;
  // A continued game gives back every collected item that was not used up.
  bool continued = PreferencesStore::Get().GetInt("LoadGame", 0) != 0;
  SetInventoryData(continued ? "true" : "false");
}

void InventoryPanel::OpenInventoryPanel() {
  Click();
  engine().timeScale = 0;
  gameObject()->SetActive(true);
  Log::Info("inventory: the panel is open");
}

void InventoryPanel::ClickableArea() {
  engine().timeScale = 1;
  gameObject()->SetActive(false);
}

void InventoryPanel::OnInventoryButtonClicked(Button* btnName) {
  Click();
  InventoryId* id = btnName ? btnName->GetComponent<InventoryId>() : nullptr;
  Database* entry = nullptr;
  if (!id)
    Log::Warningf("inventory: the panel button has no InventoryId");
  else
    entry = ref_Inventory->database->Entry(id->inventoryId);
  // An unknown item, a stored value other than "true" or a missing object leaves the hand as it
  // is.
  if (entry && PreferencesStore::Get().GetString(entry->name, "") == "true" && id->obj) {
    // AddItem hides a collectable when it puts it away, so it has to be shown before it is held
    // again.
    id->obj->SetActive(true);
    ref_Inventory->AddItem(id->inventoryId, id->obj);
  }
  gameObject()->SetActive(false);
}

void InventoryPanel::SetInventoryData(std::string prefValue) {
  PreferencesStore& prefs = PreferencesStore::Get();
  const auto& items = ref_Inventory->database->Items;
  // The index is passed on, not the entry's own id, so the buttons must be in database order. An
  // item with nothing stored reads as empty and is passed over.
  for (size_t i = 0; i < items.size(); ++i)
    if (prefs.GetString(items[i].name, "") == prefValue) MarkCollected(static_cast<int>(i));
}

GameObject* InventoryPanel::ButtonFor(int id) {
  // With 9 buttons, ids 0 to 8 pass. An unset slot is treated like an id out of range: a warning
  // and null, on which both callers stop.
  if (id >= 0 && id < static_cast<int>(InventoryObject.size()) && InventoryObject[id])
    return InventoryObject[id];
  Log::Warningf("inventory: the panel '{}' has no button for item {} ({} buttons)",
                gameObject()->Path(), id, InventoryObject.size());
  return nullptr;
}

void InventoryPanel::MarkCollected(int id) {
  GameObject* b = ButtonFor(id);
  if (!b) return;
  if (auto* button = b->GetComponent<Button>()) button->interactable = true;
  if (GameObject* picture = Child(b, 0)) picture->SetActive(true);
}

// Changes just the button; the stored value that SetInventoryData reads is not touched here.
void InventoryPanel::MarkUsed(int id) {
  GameObject* b = ButtonFor(id);
  if (!b) return;
  if (auto* button = b->GetComponent<Button>()) button->interactable = false;
  if (GameObject* picture = Child(b, 0)) picture->SetActive(false);
  if (GameObject* label = Child(b, 1))
    if (auto* text = label->GetComponent<Text>()) text->text = "Used";
}

}  // namespace wh
