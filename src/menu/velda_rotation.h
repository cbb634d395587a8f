#pragma once
// Turns a menu model with the horizontal pointer movement ("Mouse X": a right-button drag, or
// the right stick), about its own downward axis.
#include "platform/core/component.h"

namespace wh {

class VeldaRotation : public Component {
 public:
  float rotationSpeed = 0.2f;
  int active = 0;  // kept for the scene data

  void Update() override;
};

}  // namespace wh
