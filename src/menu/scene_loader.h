#pragma once
// The loading screen's loader: opens the scene named when it is created (the main menu in the
// start scene, else the stored "SceneName") a second after it starts, and fills its bar.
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

  void Awake() override;
  void Start() override;
  TimedSequence LoadScene();
};

}  // namespace wh
