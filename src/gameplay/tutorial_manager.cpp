#include "gameplay/tutorial_manager.h"

#include "platform/core/log.h"

#include "gameplay/game_controller.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(TutorialManager) {
  t.Op("Rotate", &TutorialManager::Rotate)
      .Op("DisableJoystick", &TutorialManager::DisableJoystick)
      .Op("Next", &TutorialManager::Next);
}

void TutorialManager::Awake() {
  GameController::Instance->ref_TutorialManager = this;
}

void TutorialManager::Rotate() {
  Log::Info("tutorial: the player looked around");
}
void TutorialManager::DisableJoystick() {
  Log::Info("tutorial: the player moved");
}
void TutorialManager::Next() {
  Log::Info("tutorial: next screen");
}

}  // namespace wh
