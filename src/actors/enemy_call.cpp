/*
 * Looks up the enemy by tag once on waking, then hands it this object's position at the moment of
 * each call.
 */
#include "actors/enemy_call.h"

#include "actors/enemy.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(EnemyCall) {
  t.Op("CallEnemy", &EnemyCall::CallEnemy);
}

void EnemyCall::Awake() {
  if (GameObject* o = engine().FindWithTag("Enemy")) enemy = o->GetComponent<Enemy>();
}

void EnemyCall::CallEnemy() {
  enemy->CallEnemy(transform().position());
}

}  // namespace wh
