/*
 * Turns a physics impact into game events behind one speed gate: the sound, then the one-time
 * objective step, then the call through the object's EnemyCall.
 */
#include "actors/collide_event.h"

#include "actors/enemy.h"
#include "actors/enemy_call.h"
#include "gameplay/hint_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"

namespace wh {

WH_COMPONENT(CollideEvent) {
  t.Field("collideSound", &CollideEvent::collideSound)
      .Field("isTutorial", &CollideEvent::isTutorial)
      .Field("PlateToDrop", &CollideEvent::PlateToDrop)
      .Field("playOnce", &CollideEvent::playOnce);
}

void CollideEvent::OnCollisionEnter(const Collision& collision) {
  // Negated so that a NaN speed also counts as soft.
  if (!(collision.relativeVelocity.magnitude() > kHardImpact)) return;
  Audio::PlayClipAtPoint(collideSound, transform().position());
  if (PlateToDrop && playOnce) {
    playOnce = false;
    AdvanceObjective(0, 1);
  }
  // Tested only after the plate's step, so a tutorial plate still advances the objective.
  if (isTutorial) return;
  if (EnemyCall* call = GetComponent<EnemyCall>(); call && call->enemy) call->CallEnemy();
}

}  // namespace wh
