#pragma once
// An on-screen control for one of the input layer's virtual buttons. Press() presses it as a key
// would (a Button's onClick calls it), and onDown runs when the button goes down from any source
// (keyboard, gamepad, on-screen), so a scene can bind actions to buttons no component reads.
#include <string>

#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace wh {

class VirtualButton : public Component {
 public:
  std::string buttonName;
  EventList onDown;

  // Down in the next input step, for that one frame, and up again at once.
  void Press();
  // A control shown by a press starts answering from the next frame (the engine's update list is
  // made at the start of the step), so the torch's on and off pair take one press each.
  void Update() override;
};

}  // namespace wh
