#pragma once
// What one button of the inventory panel stands for: an item id and the collectable's object.
#include "platform/core/component.h"

namespace wh {

class InventoryId : public Component {
 public:
  int inventoryId = 0;
  Ref<GameObject> obj;
};

}  // namespace wh
