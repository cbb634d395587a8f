#include "gameplay/show_objectives.h"

#include "gameplay/game_controller.h"
#include "gameplay/hint_manager.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "services/analytics_service.h"

namespace wh {

WH_COMPONENT(ShowObjectives) {
  t.Field("objectiveText", &ShowObjectives::objectiveText)
      .Field("ref_HintManager", &ShowObjectives::ref_HintManager)
      .Field("objectivePanel", &ShowObjectives::objectivePanel)
      .Op("UpdateObjective", &ShowObjectives::UpdateObjective);
}

void ShowObjectives::Start() {
  GameController::Instance->ref_ShowObjectives = this;
  // On a continued game this is the moment the player is released.
  Invoke("UpdateObjective", 7.5f);
}

void ShowObjectives::UpdateObjective() {
  PreferencesStore& prefs = PreferencesStore::Get();
  int n = prefs.GetInt("ObjectiveNumber", 0);
  AnalyticsService::Get().LogEvent("Task_" + std::to_string(n + 1) + "_Start");
  HintManager& tasks = *GameController::Instance->ref_HintManager;
  // Task 1 is picking up the hammer; the chain can move past it before, so its tick follows that.
  bool hammer = prefs.GetString("HammerPicked", "false") != "false";
  int known = static_cast<int>(tasks.AllTaskContainer.size());
  for (int i = 0; i < n && i < known; ++i) tasks.ShowTick(i, i != 1 || hammer);
  // An objective beyond the list keeps the last text shown; the task list names the fault.
  if (taskContainer* task = ref_HintManager->Task(n, "objective")) {
    objectiveText->text = task->textToPrint;
    // Some writers refresh on every frame; the log names each objective once.
    if (n != logged_) Log::Infof("objective {}: {}", n, task->textToPrint);
    logged_ = n;
  }
  objectivePanel->SetActive(true);
}

}  // namespace wh
