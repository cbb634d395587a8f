#include "gameplay/game_controller.h"

#include "gameplay/sound_manager.h"
#include "platform/core/registry.h"

namespace wh {

// First in every step, so managers find the registry whatever their place in the scene file.
WH_COMPONENT(GameController) {
  t.Order(-1000);
}

void GameController::ClickSound() {
  // Panels of the menu scene, which has no registry, click silently.
  if (Instance && Instance->ref_SoundManager) Instance->ref_SoundManager->BtnClickSound();
}

void GameController::Awake() {
  Instance = this;
}

}  // namespace wh
