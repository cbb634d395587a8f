#pragma once
// The player's inventory. Declared here so the gameplay controller and the player can refer to
// it; items, holding and dropping are built on top of it.
#include "platform/core/component.h"

namespace wh {

class Inventory : public Component {
 public:
  void Awake() override;
  void DropItem() {}
};

}  // namespace wh
