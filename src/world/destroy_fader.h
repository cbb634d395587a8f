#pragma once
// An object that removes itself, bound to the end of its fade (an animation event).
#include "platform/core/component.h"

namespace wh {

class DestroyFader : public Component {
 public:
  void DestroyFadingObj();
};

}  // namespace wh
