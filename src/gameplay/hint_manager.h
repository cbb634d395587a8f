#pragma once
// The task list: for each task its line, picture, hint and the preference key that remembers
// whether the hint was unlocked. Fills the task list panel when the scene starts.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace wh {

struct taskContainer {
  Ref<Text> taskText;  // its first child is the task's tick mark
  std::string textToPrint;
  Ref<Image> taskImage;
  SpritePtr taskSprite;
  std::string hintText;
  Ref<GameObject> watchVideo;
  Ref<GameObject> watchVideoDone;
  std::string hintPref;  // "true": the hint is unlocked

  static void Reflect(StructFields<taskContainer>& f) {
    f.Field("taskText", &taskContainer::taskText)
        .Field("textToPrint", &taskContainer::textToPrint)
        .Field("taskImage", &taskContainer::taskImage)
        .Field("taskSprite", &taskContainer::taskSprite)
        .Field("hintText", &taskContainer::hintText)
        .Field("watchVideo", &taskContainer::watchVideo)
        .Field("watchVideoDone", &taskContainer::watchVideoDone)
        .Field("hintPref", &taskContainer::hintPref);
  }
};

class HintManager : public Component {
 public:
  std::vector<taskContainer> AllTaskContainer;  // index = objective number
  Ref<Text> hintText;
  Ref<GameObject> hintPanel;

  void Start() override;

  // The task of that number, or null with one log line naming the number and the list's size.
  taskContainer* Task(int index, const char* what);
  // Shows or hides a task's tick mark (the first child of its line); false when there is none.
  bool ShowTick(int index, bool on);
};

// Ticks task `tick`, stores "ObjectiveNumber" = `objective` and shows the new objective: the step
// every writer of the objective chain takes.
void AdvanceObjective(int tick, int objective);
// Shows the tick of task `tick` of the registered task list (no task list: nothing).
void TickTask(int tick);
// Shows the current objective through the registered display (none: nothing).
void RefreshObjective();

}  // namespace wh
