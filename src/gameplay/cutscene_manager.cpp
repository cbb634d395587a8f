/*
 * Runs the story's cutscenes as pairs of a start and an end. A start hides actors and hands its
 * object to Play, which shows it; the end comes later through CutsceneCallback, or at once from
 * Play when the object is unset. CutsceneCallback finds this component through GameController, so
 * Start has to run before a cutscene can end properly.
 */
#include "gameplay/cutscene_manager.h"

#include "gameplay/game_controll.h"
#include "gameplay/game_controller.h"
#include "gameplay/hint_manager.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(CutsceneManager) {
  t.Field("policeMan", &CutsceneManager::policeMan)
      .Field("policeCutscene", &CutsceneManager::policeCutscene)
      .Field("standingMan", &CutsceneManager::standingMan)
      .Field("velda", &CutsceneManager::velda)
      .Field("knife", &CutsceneManager::knife)
      .Field("wifeCutscene", &CutsceneManager::wifeCutscene)
      .Field("kidCutscene", &CutsceneManager::kidCutscene)
      .Field("kidMonster", &CutsceneManager::kidMonster)
      .Field("kid", &CutsceneManager::kid)
      .Field("kidMonster2", &CutsceneManager::kidMonster2)
      .Field("finalCutscene", &CutsceneManager::finalCutscene)
      .Op("PoliceCutscene", &CutsceneManager::PoliceCutscene)
      .Op("PoliceCutsceneEnd", &CutsceneManager::PoliceCutsceneEnd)
      .Op("WifeCutscene", &CutsceneManager::WifeCutscene)
      .Op("WifeCutsceneEnd", &CutsceneManager::WifeCutsceneEnd)
      .Op("KidCutscene", &CutsceneManager::KidCutscene)
      .Op("KidCutsceneEnd", &CutsceneManager::KidCutsceneEnd)
      .Op("FinalCutscene", &CutsceneManager::FinalCutscene)
      .Op("FinalCutsceneEnd", &CutsceneManager::FinalCutsceneEnd);
}

// A cutscene the scene does not have still has its consequence, so the story goes on.
void CutsceneManager::Play(const Ref<GameObject>& cutscene, const char* field,
                           void (CutsceneManager::*end)()) {
  // Callers do this last: the end may run inside this call, and a hide placed after it would undo
  // what the end has just shown.
  if (GameObject* o = refs_.Get(cutscene, field))
    o->SetActive(true);
  else
    (this->*end)();
}

void CutsceneManager::Start() {
  GameController::Instance->ref_CutsceneManager = this;
}

void CutsceneManager::PoliceCutscene() {
  // Counted before Play, so a request counts even where the scene has no cutscene object.
  ++policeCutscenes;
  Log::Info("cutscene: the police man");
  refs_.Show(knife, false, "knife");
  refs_.Show(velda, false, "velda");
  // The end does not show him again: standingMan appears in his place. The knife also stays hidden
  // as far as this pair goes.
  refs_.Show(policeMan, false, "policeMan");
  Play(policeCutscene, "policeCutscene", &CutsceneManager::PoliceCutsceneEnd);
}

void CutsceneManager::PoliceCutsceneEnd() {
  refs_.Show(velda, true, "velda");
  refs_.Show(standingMan, true, "standingMan");
}

void CutsceneManager::WifeCutscene() {
  Log::Info("cutscene: the wife");
  refs_.Show(velda, false, "velda");
  Play(wifeCutscene, "wifeCutscene", &CutsceneManager::WifeCutsceneEnd);
}

void CutsceneManager::WifeCutsceneEnd() {
  // The flag is stored as text, so a reader has to compare it with the string "false".
  PreferencesStore::Get().SetString("WifeCutsceneTrigger", "false");
  AdvanceObjective(9, 10);
  refs_.Show(velda, true, "velda");
}

void CutsceneManager::KidCutscene() {
  ++kidCutscenes;
  Log::Info("cutscene: the kid");
  refs_.Show(knife, false, "knife");
  refs_.Show(velda, false, "velda");
  refs_.Show(kid, false, "kid");
  refs_.Show(kidMonster, false, "kidMonster");
  Play(kidCutscene, "kidCutscene", &CutsceneManager::KidCutsceneEnd);
}

void CutsceneManager::KidCutsceneEnd() {
  AdvanceObjective(12, 13);
  // KidCutscene has hidden it already; hiding it here too leaves the same cast when the end is
  // called on its own. From here kidMonster2 stands in for it.
  refs_.Show(kidMonster, false, "kidMonster");
  refs_.Show(kidMonster2, true, "kidMonster2");
  refs_.Show(velda, true, "velda");
}

void CutsceneManager::FinalCutscene() {
  Log::Info("cutscene: the escape");
  refs_.Show(velda, false, "velda");
  Play(finalCutscene, "finalCutscene", &CutsceneManager::FinalCutsceneEnd);
}

void CutsceneManager::FinalCutsceneEnd() {
  GameControll* gc = GameController::Instance->ref_GameControll;
  // Without the controller no win panel appears and the saved-game flag keeps its value; the
  // warning is the only trace.
  if (!gc) {
    Log::Warning("cutscene: no gameplay controller to end the game with the escape");
    return;
  }
  gc->GameWin();
}

}  // namespace wh
