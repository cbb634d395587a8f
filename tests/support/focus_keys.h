#pragma once
// A panel worked by the keys or the gamepad, as a player does: a direction held for one frame and
// let go, a button or a key pressed and let go, and the path of the control that has the focus.
#include <string>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/input/devices.h"
#include "platform/input/input.h"
#include "platform/ui/ui_system.h"

namespace wh::test {

inline void StepFocus(Engine& e, float h, float v) {
  Input& in = e.service<Input>();
  in.SetAxis("Horizontal", h);
  in.SetAxis("Vertical", v);
  e.RunFrames(1);
  in.ClearAxis("Horizontal");
  in.ClearAxis("Vertical");
  e.RunFrames(1);
}

inline void PressButton(Engine& e, const char* button) {
  e.service<Input>().SetButtonDown(button);
  e.RunFrames(1);
  e.service<Input>().SetButtonUp(button);
  e.RunFrames(1);
}

// A key of the keyboard pressed and let go, through the bindings as a window gets it.
inline void TapKey(Engine& e, SDL_Scancode key) {
  InputDevices& devices = e.service<InputDevices>();
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.keysym.scancode = key;
  devices.HandleSdlEvent(ev);
  e.RunFrames(1);
  ev.type = SDL_KEYUP;
  devices.HandleSdlEvent(ev);
  e.RunFrames(1);
}

inline std::string FocusedPath() {
  GameObject* f = UISystem::Get().focused();
  return f ? f->Path() : "";
}

}  // namespace wh::test
