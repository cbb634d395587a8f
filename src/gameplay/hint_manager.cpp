/*
 * Keeps the task list that other components look tasks up in by number, with a range check in Task
 * before any tick or hint is touched. The free functions reach the manager and the objective
 * display through the registry, so a caller can move the objective chain without holding a
 * reference to either. The objective number itself lives in the preferences, not here.
 */
#include "gameplay/hint_manager.h"

#include "gameplay/game_controller.h"
#include "gameplay/show_objectives.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"

namespace wh {

WH_COMPONENT(HintManager) {
  t.Field("AllTaskContainer", &HintManager::AllTaskContainer)
      .Field("hintText", &HintManager::hintText)
      .Field("hintPanel", &HintManager::hintPanel);
}

void HintManager::Start() {
  GameController::Instance->ref_HintManager = this;
  PreferencesStore& prefs = PreferencesStore::Get();
  for (taskContainer& task : AllTaskContainer) {
    task.taskText->text = task.textToPrint;
    if (task.taskImage) task.taskImage->sprite = task.taskSprite;
    // Only the exact text "true" counts as unlocked; a key that was never stored reads as "false"
    // and leaves the video button as the scene has it.
    if (prefs.GetString(task.hintPref, "false") == "true") {
      task.watchVideo->SetActive(false);
      task.watchVideoDone->SetActive(true);
    }
  }
}

// The pointer goes into AllTaskContainer itself, so it holds only as long as the list is not
// resized.
taskContainer* HintManager::Task(int index, const char* what) {
  if (index >= 0 && index < static_cast<int>(AllTaskContainer.size()))
    return &AllTaskContainer[index];
  Log::Warningf("objectives: {} {} is beyond the task list of '{}' ({} tasks)", what, index,
                gameObject()->Path(), AllTaskContainer.size());
  return nullptr;
}

bool HintManager::ShowTick(int index, bool on) {
  taskContainer* task = Task(index, "task");
  if (!task) return false;
  Transform& line = task->taskText->transform();
  if (line.childCount() == 0) {
    Log::Warningf("objectives: the line of task {} ('{}') has no tick mark child", index,
                  task->taskText->gameObject()->Path());
    return false;
  }
  line.GetChild(0)->gameObject()->SetActive(on);
  return true;
}

void TickTask(int tick) {
  if (HintManager* hm = GameController::Instance->ref_HintManager) hm->ShowTick(tick, true);
}

void RefreshObjective() {
  if (ShowObjectives* show = GameController::Instance->ref_ShowObjectives) show->UpdateObjective();
}

// The number must be stored before the refresh, because UpdateObjective reads it back from the
// preferences. AdvanceObjective(2, 3) ticks task 2, stores 3, and the refresh then shows the text
// of task 3.
void AdvanceObjective(int tick, int objective) {
  TickTask(tick);
  PreferencesStore::Get().SetInt("ObjectiveNumber", objective);
  RefreshObjective();
}

}  // namespace wh
