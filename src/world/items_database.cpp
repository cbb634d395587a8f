/*
 * Looks up item kinds by their position in a list, turning an index out of range into null and a
 * warning.
 */
#include "world/items_database.h"

#include "platform/core/log.h"

namespace wh {

WH_COMPONENT(ItemsDatabase) {
  t.Field("Items", &ItemsDatabase::Items);
}

Database* ItemsDatabase::Entry(int index) {
  if (index >= 0 && index < static_cast<int>(Items.size())) return &Items[index];
  Log::Warningf("inventory: the item database '{}' has no entry {} ({} entries)",
                gameObject()->Path(), index, Items.size());
  return nullptr;
}

}  // namespace wh
