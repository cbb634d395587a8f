#include "menu/scene_loader.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace wh {

WH_COMPONENT(SceneLoader) {
  t.Field("isStartScene", &SceneLoader::isStartScene)
      .Field("sceneName", &SceneLoader::sceneName)
      .Field("mainMenuSceneName", &SceneLoader::mainMenuSceneName)
      .Field("loadingBar", &SceneLoader::loadingBar)
      .Field("failedNotice", &SceneLoader::failedNotice)
      .Op("BackToMenu", &SceneLoader::BackToMenu);
}

void SceneLoader::Awake() {
  sceneName = isStartScene ? mainMenuSceneName : PreferencesStore::Get().GetString("SceneName", "");
  if (failedNotice) failedNotice->SetActive(false);
}

void SceneLoader::Start() {
  StartSequence(LoadScene());
}

TimedSequence SceneLoader::LoadScene() {
  engine().timeScale = 1;
  co_await Wait(1);
  // The platform ends the run on a load that fails; a stored name that names no scene (an old
  // or damaged store) must leave the player a way back instead.
  if (!engine().scenes().Has(sceneName)) {
    Log::Warningf("loading screen: there is no scene '{}' to load; offering the way back to '{}'",
                  sceneName, mainMenuSceneName);
    if (failedNotice) failedNotice->SetActive(true);
    co_return;
  }
  auto op = engine().scenes().LoadSceneAsync(sceneName);
  while (!op->isDone) {
    // The bar is full as soon as loading has begun.
    loadingBar->fillAmount = op->progress / 0.0001f;
    co_await NextFrame();
  }
}

void SceneLoader::BackToMenu() {
  engine().scenes().LoadScene(mainMenuSceneName);
}

}  // namespace wh
