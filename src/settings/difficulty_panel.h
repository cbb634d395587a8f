#pragma once
// The difficulty chooser a new game shows: Normal (the house as it is) or Gentle (she sees and
// hears less far, walks slower, and the player has more days). Choose stores it and raises
// onChosen, which the menu binds to the start of the new game; onClose to its way back.
#include <string>

#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace wh {

class Text;

class DifficultyPanel : public Component {
 public:
  Ref<Text> description;  // what the highlighted choice changes
  EventList onChosen;
  EventList onClose;

  void Open();
  void Close();
  // 0 Normal, 1 Gentle; other values do nothing.
  void Choose(int level);
  // Shows what a choice changes (pointer over a button, or a first tap).
  void Describe(int level);
  static std::string DescriptionOf(int level);
};

// Shows the difficulty in force on its text label ("Difficulty: Gentle"), e.g. in the pause panel.
class DifficultyLabel : public Component {
 public:
  void OnEnable() override;
};

}  // namespace wh
