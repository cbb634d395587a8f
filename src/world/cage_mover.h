#pragma once
// The cage the player can push. Declared here with what the interaction ray calls; the puzzle
// around it is built on top of it.
#include "platform/core/component.h"

namespace wh {

class CageMover : public Component {
 public:
  Ref<GameObject> cageBody;  // carries the tween that moves the cage

  void MoveCage();
};

}  // namespace wh
