#pragma once
// Mouse and gamepad events as a window hands them to the input devices, for tests.
#include <SDL2/SDL.h>

#include "platform/input/devices.h"

namespace wh::test {

inline void SendMouseButton(InputDevices& d, int button, bool down, int x = 0, int y = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = static_cast<Uint8>(button);
  e.button.x = x;
  e.button.y = y;
  d.HandleSdlEvent(e);
}

// Relative motion (dx, dy: SDL counts y downwards) with the pointer at (x, y).
inline void SendMouseMotion(InputDevices& d, int dx, int dy, int x = 0, int y = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x, e.motion.y = y, e.motion.xrel = dx, e.motion.yrel = dy;
  d.HandleSdlEvent(e);
}

inline void SendStick(InputDevices& d, SDL_GameControllerAxis axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = static_cast<Uint8>(axis);
  e.caxis.value = value;
  d.HandleSdlEvent(e);
}

}  // namespace wh::test
