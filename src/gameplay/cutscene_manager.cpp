#include "gameplay/cutscene_manager.h"

#include "gameplay/game_controller.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(CutsceneManager) {
  t.Op("PoliceCutscene", &CutsceneManager::PoliceCutscene)
      .Op("KidCutscene", &CutsceneManager::KidCutscene);
}

void CutsceneManager::Start() {
  GameController::Instance->ref_CutsceneManager = this;
}

void CutsceneManager::PoliceCutscene() {
  ++policeCutscenes;
  Log::Info("cutscene: the police man");
}

void CutsceneManager::KidCutscene() {
  ++kidCutscenes;
  Log::Info("cutscene: the kid");
}

}  // namespace wh
