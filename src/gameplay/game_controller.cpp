#include "gameplay/game_controller.h"

#include "gameplay/sound_manager.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(GameController) {}

void GameController::ClickSound() {
  Instance->ref_SoundManager->BtnClickSound();
}

void GameController::Awake() {
  Instance = this;
}

}  // namespace wh
