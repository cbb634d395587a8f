#include "world/interact.h"

#include "gameplay/game_controller.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(Interact) {
  t.Field("rayDistance", &Interact::rayDistance);
}

void Interact::Awake() {
  GameController::Instance->ref_Interact = this;
}

}  // namespace wh
