/*
 * Registers this component with the game controller as it wakes.
 */
#include "core/tutorial_manager.h"

#include "core/game_controller.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(TutorialManager) {}

void TutorialManager::Awake() {
  GameController::Instance->ref_TutorialManager = this;
}

}  // namespace wh
