#pragma once
// A noise source: calling it sends the enemy to this object's position.
#include "platform/core/component.h"

namespace wh {

class Enemy;

class EnemyCall : public Component {
 public:
  Ref<Enemy> enemy;  // the Enemy of the object tagged "Enemy"

  void Awake() override;
  void CallEnemy();
};

}  // namespace wh
