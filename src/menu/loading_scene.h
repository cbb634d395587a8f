#pragma once
// A loading screen with a fixed delay: after sceneStartDelay seconds it opens next_Scene (when
// isGamePlay is set) and shows the progress as a whole percentage.
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace wh {

class LoadingScene : public Component {
 public:
  std::shared_ptr<AsyncLoad> ref_Loading_Sync;  // none before the load starts
  bool canLoad = false;
  float sceneStartDelay = 10;
  bool isGamePlay = false;
  std::string next_Scene;
  Ref<Text> ref_loadingBarText;
  Ref<Image> loadingBar;         // optional: filled with the same progress
  Ref<GameObject> failedNotice;  // shown when next_Scene names no scene

  void Start() override;
  void startnextScene();
  void Update() override;
  // The label for a progress of 0..1: "12 %" (halves go to the even neighbour).
  static std::string Percent(float progress);
};

}  // namespace wh
