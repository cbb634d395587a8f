#include "menu/scene_loader.h"

#include "platform/core/engine.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace wh {

WH_COMPONENT(SceneLoader) {
  t.Field("isStartScene", &SceneLoader::isStartScene)
      .Field("sceneName", &SceneLoader::sceneName)
      .Field("mainMenuSceneName", &SceneLoader::mainMenuSceneName)
      .Field("loadingBar", &SceneLoader::loadingBar);
}

void SceneLoader::Awake() {
  sceneName = isStartScene ? mainMenuSceneName : PreferencesStore::Get().GetString("SceneName", "");
}

void SceneLoader::Start() {
  StartSequence(LoadScene());
}

TimedSequence SceneLoader::LoadScene() {
  engine().timeScale = 1;
  co_await Wait(1);
  auto op = engine().scenes().LoadSceneAsync(sceneName);
  while (!op->isDone) {
    // The bar is full as soon as loading has begun.
    loadingBar->fillAmount = op->progress / 0.0001f;
    co_await NextFrame();
  }
}

}  // namespace wh
