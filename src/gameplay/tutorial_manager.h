#pragma once
// The first-game tutorial. Declared here so the gameplay controller can hand over to it; the
// steps are built on top of it.
#include "platform/core/component.h"

namespace wh {

class TutorialManager : public Component {
 public:
  // Registers when created, so the gameplay controller can show it later while it is hidden.
  void Awake() override;
  // The player's reports and the step forward. The instruction screens are not built yet, so
  // these only note the report in the log.
  void Rotate();
  void DisableJoystick();
  void Next();
};

}  // namespace wh
