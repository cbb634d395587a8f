#pragma once
// The main menu: new game, continue (only with a saved game) and quit, with the settings the menu
// applies when it is created. Starting a game stores the gameplay scene's name and the start
// choice, then shows the loading screen, whose SceneLoader opens the scene.
#include <string>

#include "platform/core/component.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"

namespace wh {

class MainMenu : public Component {
 public:
  static inline Ref<MainMenu> ref_mainmenu;
  // The last start choice: 0 new game, 1 continue; -1 while the menu has not been used this run.
  // Kept across the scene change: the gameplay scene reads it when it starts.
  static inline int i = -1;

  std::string levelSceneName;
  Ref<Button> continueButton;
  Ref<Slider> volumeSlider;       // the settings panel's; the menu works without one
  Ref<Slider> sensitivitySlider;  // likewise
  Ref<GameObject> mainMenu;
  Ref<GameObject> loading;

  void Awake() override;
  void Start() override;

  void StartGame(int state);
  void QuitGame();

  TimedSequence NewGame();
  TimedSequence ContinueGame();
};

}  // namespace wh
