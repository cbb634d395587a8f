/*
 * Starts a cage's motion on request: plays the click sound, stops the Animation on this object and
 * sets the tween on cageBody going.
 */
#include "world/cage_mover.h"

#include "gameplay/game_controller.h"
#include "gameplay/sound_manager.h"
#include "platform/animation/animation.h"
#include "platform/animation/tween_animation.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(CageMover) {
  t.Field("cageBody", &CageMover::cageBody).Op("MoveCage", &CageMover::MoveCage);
}

void CageMover::MoveCage() {
  Log::Infof("cage: '{}' moves", gameObject()->Path());
  if (SoundManager* s = GameController::Instance->ref_SoundManager) s->BtnClickSound();
  // Off before the tween plays, so that both do not run at once.
  if (auto* anim = GetComponent<Animation>()) anim->SetEnabled(false);
  if (auto* tween = cageBody->GetComponent<TweenAnimation>()) tween->DOPlay();
}

}  // namespace wh
