#pragma once
// The loading screen's loader: opens the scene named when it is created (the main menu in the
// start scene, else the stored "SceneName") a second after it starts, and fills its bar. A name
// that names no scene leaves the screen up with its notice and the way back to the menu.
#include <string>

#include "platform/core/component.h"
#include "platform/ui/image.h"

namespace wh {

class SceneLoader : public Component {
 public:
  bool isStartScene = false;
  std::string sceneName;
  std::string mainMenuSceneName;
  Ref<Image> loadingBar;
  Ref<GameObject> failedNotice;  // shown when the scene cannot be loaded; holds a way back

  void Awake() override;
  void Start() override;
  TimedSequence LoadScene();
  // The way back from a scene that cannot be loaded.
  void BackToMenu();
};

}  // namespace wh
