/*
 * Points the animator's look at the player: Start takes the animator and, through the Enemy on the
 * same object, the player's object, and the IK callback sets weights and target while ikActive is
 * on.
 */
#include "actors/ik_control.h"

#include "actors/enemy.h"
#include "actors/player_controller.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(IKControl) {
  t.Field("ikActive", &IKControl::ikActive);
}

void IKControl::Start() {
  animator = GetComponent<Animator>();
  Enemy* enemy = GetComponent<Enemy>();
  if (enemy && enemy->player) lookObj = enemy->player->gameObject();
}

void IKControl::OnAnimatorIK(int /*layer*/) {
  if (!ikActive || !lookObj) return;
  Log::Info("IKControl");
  animator->SetLookAtWeight(1, 1, 1, 1, 1);
  animator->SetLookAtPosition(lookObj->transform.position());
}

}  // namespace wh
