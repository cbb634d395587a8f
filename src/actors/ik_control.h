#pragma once
// Turns the enemy model's head and eyes to the player while on (the bed kill).
#include "platform/animation/animator.h"
#include "platform/core/component.h"

namespace wh {

class IKControl : public Component, public AnimatorIKReceiver {
 public:
  Ref<Animator> animator;
  bool ikActive = false;
  Ref<GameObject> lookObj;  // the player's body

  void Start() override;
  void OnAnimatorIK(int layer) override;
};

}  // namespace wh
