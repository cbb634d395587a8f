#pragma once
// The interaction ray. Declared here with the reach the gameplay controller resets; aiming,
// prompts and interactions are built on top of it.
#include "platform/core/component.h"

namespace wh {

class Interact : public Component {
 public:
  float rayDistance = 2.5f;

  // Registers when created.
  void Awake() override;
};

}  // namespace wh
