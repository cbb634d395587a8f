/*
 * Keeps a per-item record of use in the preferences, under the item's itemName, so that an item
 * used up stays gone when a saved game is loaded. Start settles the record and removes a used
 * item; OnUsed writes the record for collectables.
 */
#include "world/item.h"

#include "gameplay/game_controller.h"
#include "platform/core/engine.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "world/inventory_panel.h"

namespace wh {

WH_COMPONENT(Item) {
  t.Field("itemID", &Item::itemID)
      .Field("itemName", &Item::itemName)
      .Field("pickupSound", &Item::pickupSound)
      .Field("adInInventory", &Item::adInInventory)
      .Field("objectiveShown", &Item::objectiveShown)
      .Op("OnUsed", &Item::OnUsed);
}

void Item::Start() {
  PreferencesStore& prefs = PreferencesStore::Get();
  // The reset comes before the check, so outside a loaded game no item is removed for what an
  // earlier playthrough left.
  if (prefs.GetInt("LoadGame", 0) == 0) prefs.SetString(itemName, "UnUsed");
  if (prefs.GetString(itemName, "UnUsed") == "Used") {
    // Used up earlier in this playthrough: gone again at every start of the scene.
    if (InventoryPanel* panel = GameController::Instance->ref_InventoryPanel)
      panel->MarkUsed(itemID);
    engine().Destroy(gameObject());
  }
}

void Item::OnUsed() {
  if (!adInInventory) return;
  InventoryPanel* panel = GameController::Instance->ref_InventoryPanel;
  if (!panel) return;
  panel->MarkUsed(itemID);
  PreferencesStore::Get().SetString(itemName, "Used");
}

}  // namespace wh
