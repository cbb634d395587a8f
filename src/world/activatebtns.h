#pragma once
// Shows a group of buttons, bound in the scene (the end of an animation).
#include "platform/core/component.h"

namespace wh {

class Activatebtns : public Component {
 public:
  Ref<GameObject> Btns;

  void EnableBtnz();
};

}  // namespace wh
