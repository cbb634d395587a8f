#pragma once
// Scene objects that appear as soon as their interactive object is looked at.
#include <vector>

#include "platform/core/component.h"

namespace wh {

class ObjectsToEnable : public Component {
 public:
  std::vector<Ref<GameObject>> Objects;

  void EnableObjects();
};

}  // namespace wh
