/*
 * Opens and closes the task list and types out the hint of one task. A hint is reached in two
 * ways: OnWatchVideoClick stores the task's index and ShowHintOnComplete later unlocks that task,
 * or ShowHintOnClick takes the index directly. Both end in StartTyper, whose sequence reads the
 * task through currentId and ref_hintManager, so these must be set and checked first.
 */
#include "gameplay/hint_with_watch_video.h"

#include "gameplay/game_controller.h"
#include "gameplay/hint_manager.h"
#include "gameplay/main_objective_typer.h"
#include "gameplay/sound_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "services/ad_mediation.h"

namespace wh {

WH_COMPONENT(HintWithWatchVideo) {
  t.Field("hintPanel", &HintWithWatchVideo::hintPanel)
      .Field("currentId", &HintWithWatchVideo::currentId)
      .Field("ObjectsToEnable", &HintWithWatchVideo::ObjectsToEnable)
      .Field("ac", &HintWithWatchVideo::ac)
      .Op("OnButtonClicked", &HintWithWatchVideo::OnButtonClicked)
      .Op("OnWatchVideoClick", &HintWithWatchVideo::OnWatchVideoClick)
      .Op("ShowHintOnComplete", &HintWithWatchVideo::ShowHintOnComplete)
      .Op("ShowHintOnClick", &HintWithWatchVideo::ShowHintOnClick);
}

namespace {
void Click() {
  if (SoundManager* s = GameController::Instance->ref_SoundManager) s->BtnClickSound();
}
}  // namespace

void HintWithWatchVideo::Start() {
  AdMediation::Get().LoadRewardedVideo();
}

void HintWithWatchVideo::OnButtonClicked(std::string btnName) {
  Click();
  if (btnName == "Hint") {
    for (auto& o : ObjectsToEnable) o->SetActive(false);
    // Game time stands still while the list is open; the typewriter still runs because it waits in
    // real time.
    engine().timeScale = 0;
    hintPanel->SetActive(true);
  } else if (btnName == "Back") {
    // Back also closes the hint panel, which belongs to the hint manager and may still be open
    // over the list.
    GameController::Instance->ref_HintManager->hintPanel->SetActive(false);
    for (auto& o : ObjectsToEnable) o->SetActive(true);
    engine().timeScale = 1;
    hintPanel->SetActive(false);
  }
}

void HintWithWatchVideo::OnWatchVideoClick(int id) {
  Click();
  currentId = id;
}

void HintWithWatchVideo::ShowHintOnComplete() {
  ref_hintManager = GameController::Instance->ref_HintManager;
  taskContainer* task = ref_hintManager->Task(currentId, "hint of task");
  // An index beyond the list ends here, before any preference is written or panel opened.
  if (!task) return;
  // HintManager::Start reads this key, so the hint stays unlocked the next time the scene starts.
  PreferencesStore::Get().SetString(task->hintPref, "true");
  task->watchVideo->SetActive(false);
  task->watchVideoDone->SetActive(true);
  ref_hintManager->hintPanel->SetActive(true);
  StartTyper();
}

void HintWithWatchVideo::ShowHintOnClick(int taskNumber) {
  currentId = taskNumber;
  ref_hintManager = GameController::Instance->ref_HintManager;
  if (!ref_hintManager->Task(currentId, "hint of task")) return;
  ref_hintManager->hintPanel->SetActive(true);
  StartTyper();
}

void HintWithWatchVideo::StartTyper() {
  // One hint at a time: a new one stops the one being typed.
  if (typerRef != 0) StopAllSequences();
  typerRef = 0;
  typerRef = StartSequence(HintTyper());
}

TimedSequence HintWithWatchVideo::HintTyper() {
  Ref<Text> label = ref_hintManager->hintText;
  label->text.clear();
  ac->loop = true;
  ac->Play();
  // The hint is copied before the first wait: OnWatchVideoClick can change currentId while the
  // text is being typed, and the running hint must not switch tasks. The list is indexed without a
  // check, since both callers of StartTyper have already passed Task.
  hintTextDialogue = ref_hintManager->AllTaskContainer[currentId].hintText;
  co_await WaitReal(0.05f);
  for (size_t i = 0, len = 0; i < hintTextDialogue.size(); i += len) {
    len = Utf8CharLength(hintTextDialogue, i);
    label->text.append(hintTextDialogue, i, len);
    // A pause per character, not per byte: a hint of 50 characters takes about three seconds.
    co_await WaitReal(0.06f);
  }
  typerRef = 0;
  ac->Stop();
}

}  // namespace wh
