#pragma once
// Shows the current objective and ticks the finished tasks whenever the objective number changes.
#include "platform/core/component.h"
#include "platform/ui/text.h"

namespace wh {

class HintManager;

class ShowObjectives : public Component {
 public:
  Ref<Text> objectiveText;
  Ref<HintManager> ref_HintManager;
  Ref<GameObject> objectivePanel;

  void Start() override;
  void UpdateObjective();

 private:
  int logged_ = -1;  // the objective last named in the log
};

}  // namespace wh
