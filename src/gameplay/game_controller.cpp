#include "gameplay/game_controller.h"

#include "gameplay/sound_manager.h"
#include "platform/core/registry.h"

namespace wh {

// First in every step, so managers find the registry whatever their place in the scene file.
WH_COMPONENT(GameController) {
  t.Order(-1000);
}

void GameController::ClickSound() {
  Instance->ref_SoundManager->BtnClickSound();
}

void GameController::Awake() {
  Instance = this;
}

}  // namespace wh
