#pragma once
// The main menu. Declared here with the start choice the gameplay scene reads after the scene
// change; the menu's panels and buttons are built on top of it.
#include "platform/core/component.h"

namespace wh {

class MainMenu : public Component {
 public:
  static inline Ref<MainMenu> ref_mainmenu;
  // The last start choice: 0 new game, 1 continue; -1 while the menu has not been used this run.
  static inline int i = -1;

  void Start() override;
};

}  // namespace wh
