#pragma once
// One look ("character") of the enemy in the selection panel: its price, its preference key
// ("false" once bought) and the lock and selected badges of its button.
#include <string>

#include "platform/core/registry.h"

namespace wh {

struct Items {
  bool isLocked = true;  // recomputed from the preference when the panel starts
  int price = 0;
  std::string prefName;
  Ref<GameObject> lockImage;
  Ref<GameObject> selectedImage;
  static void Reflect(StructFields<Items>& f);
};

}  // namespace wh
