#pragma once
// Mouse look in a window: the pointer is locked and hidden during play, from the start and again
// after a click on the view (not on a control); it is free while the game is paused (time scale
// 0) and after the back key (Esc), so the player can always get the pointer back.
#include "platform/core/component.h"

namespace wh {

class CursorLock : public Component {
 public:
  bool lockOnStart = true;
  bool locked() const { return wanted_ && !paused_; }

  void Lock() { wanted_ = true; }
  void Unlock() { wanted_ = false; }
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void Apply();
  bool wanted_ = false, paused_ = false;
};

}  // namespace wh
