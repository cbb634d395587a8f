#pragma once
// Developer aids of the windowed loop: F3 shows frames per second, F4 flies a free camera
// (WASD, Q/E down/up, Shift faster, mouse to look) that leaves the game's camera untouched.
#include <SDL2/SDL.h>

#include "platform/render/renderer.h"

namespace wh {

class DevTools {
 public:
  // True when the event was taken by a developer aid and must not reach the game.
  bool Handle(const SDL_Event& e, Renderer& r);
  // Once per frame with the real frame time.
  void Update(float dt, Renderer& r);
  bool flying() const { return flying_; }
  bool showFps() const { return showFps_; }

 private:
  bool showFps_ = false, flying_ = false;
  float yaw_ = 0, pitch_ = 0;
  Vec3 pos_;
  float fpsTimer_ = 0;
  int fpsFrames_ = 0;
  float worst_ = 0;
};

}  // namespace wh
