#include "world/inventory.h"

#include "gameplay/game_controller.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(Inventory) {
  t.Op("DropItem", &Inventory::DropItem);
}

void Inventory::Awake() {
  GameController::Instance->ref_Inventory = this;
}

}  // namespace wh
