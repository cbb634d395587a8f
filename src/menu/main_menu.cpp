#include "menu/main_menu.h"

#include "gameplay/game_controller.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(MainMenu) {}

void MainMenu::Start() {
  ref_mainmenu = this;
  GameController::Instance->ref_MainMenu = this;
}

}  // namespace wh
