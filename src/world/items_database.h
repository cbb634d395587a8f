#pragma once
// The item kinds: for each its preference key, id and the hand anchor that holds it.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace wh {

struct Database {
  std::string name;  // a collectable's preference key: the same as its item's itemName
  int id = 0;
  int handPosID = 0;  // index into Inventory::handsPos
  bool isWeaponAdd = false;

  static void Reflect(StructFields<Database>& f) {
    f.Field("name", &Database::name)
        .Field("id", &Database::id)
        .Field("handPosID", &Database::handPosID)
        .Field("isWeaponAdd", &Database::isWeaponAdd);
  }
};

class ItemsDatabase : public Component {
 public:
  std::vector<Database> Items;

  // Entry number `index`, or null (with one log line naming the index) when there is none.
  Database* Entry(int index);
};

}  // namespace wh
