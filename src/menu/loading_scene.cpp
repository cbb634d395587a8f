/*
 * Waits for sceneStartDelay, then loads next_Scene in the background and shows its progress as
 * text and bar. Start schedules startnextScene by name, which fills ref_Loading_Sync, and Update
 * reads the progress from it each frame.
 */
#include "menu/loading_scene.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(LoadingScene) {
  t.Field("canLoad", &LoadingScene::canLoad)
      .Field("sceneStartDelay", &LoadingScene::sceneStartDelay)
      .Field("isGamePlay", &LoadingScene::isGamePlay)
      .Field("next_Scene", &LoadingScene::next_Scene)
      .Field("ref_loadingBarText", &LoadingScene::ref_loadingBarText)
      .Field("loadingBar", &LoadingScene::loadingBar)
      .Field("failedNotice", &LoadingScene::failedNotice)
      .Op("startnextScene", &LoadingScene::startnextScene);
}

std::string LoadingScene::Percent(float progress) {
  // A progress of 0.125 gives 12.5, which rounds to the even 12 and reads "12 %".
  return std::to_string(RoundHalfToEven(progress * 100)) + " %";
}

void LoadingScene::Start() {
  // The time scale belongs to the engine, not to this scene, so it is set back to normal speed
  // here.
  engine().timeScale = 1;
  if (failedNotice) failedNotice->SetActive(false);
  Invoke("startnextScene", sceneStartDelay);
}

void LoadingScene::startnextScene() {
  if (isGamePlay) {
    // For an unknown scene name ref_Loading_Sync is left unset, and the player gets the notice.
    if (engine().scenes().Has(next_Scene)) {
      ref_Loading_Sync = engine().scenes().LoadSceneAsync(next_Scene);
    } else {
      Log::Warningf("loading screen: there is no scene '{}' to load", next_Scene);
      if (failedNotice) failedNotice->SetActive(true);
    }
  }
  canLoad = true;
}

void LoadingScene::Update() {
  // canLoad alone is not enough: it is also set when isGamePlay is false or the scene does not
  // exist, and then there is no load to read.
  if (!canLoad || !ref_Loading_Sync) return;
  float progress = ref_Loading_Sync->progress;
  ref_loadingBarText->text = Percent(progress);
  if (loadingBar) loadingBar->fillAmount = progress;
}

}  // namespace wh
