#pragma once
// The task list panel's controls: "Hint" opens the list and pauses the game, "Back" closes it; a
// task's hint is unlocked by a rewarded video (or replayed once unlocked) and typed out on the
// hint panel in real time, one hint at a time.
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"

namespace wh {

class HintManager;

class HintWithWatchVideo : public Component {
 public:
  Ref<GameObject> hintPanel;  // the task list panel
  int currentId = 0;
  Ref<HintManager> ref_hintManager;
  std::string hintTextDialogue;
  SequenceId typerRef = 0;                       // the running hint typewriter; 0 when none
  std::vector<Ref<GameObject>> ObjectsToEnable;  // hidden while the task list is open
  Ref<AudioSource> ac;

  // Asks for a rewarded video, so that the first hint's is ready when the list opens.
  void Start() override;
  void OnButtonClicked(std::string btnName);
  // Bound to a task's video button with the task's index; the rewarded video on the same button
  // plays and its reward calls ShowHintOnComplete.
  void OnWatchVideoClick(int id);
  void ShowHintOnComplete();
  void ShowHintOnClick(int taskNumber);
  TimedSequence HintTyper();

 private:
  void StartTyper();
};

}  // namespace wh
