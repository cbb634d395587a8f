#pragma once
// An outline around an object and its children's meshes while the component is enabled.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace wh {

class OutlineHighlight : public Component {
 public:
  Color color{1, 0.8f, 0.25f, 1};
  float width = 0.015f;  // metres the outline stands out from the surface
};

}  // namespace wh
