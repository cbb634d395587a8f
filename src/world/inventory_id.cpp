/*
 * Registers the item id and object that a panel button stands for.
 */
#include "world/inventory_id.h"

#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(InventoryId) {
  t.Field("inventoryId", &InventoryId::inventoryId).Field("obj", &InventoryId::obj);
}

}  // namespace wh
