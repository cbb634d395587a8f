#include "gameplay/game_controller.h"

#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(GameController) {}

void GameController::Awake() {
  Instance = this;
}

}  // namespace wh
