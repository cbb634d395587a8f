#pragma once
// Devices: turns SDL events (keyboard, mouse, touch, gamepad) into the input layer's axes,
// virtual buttons, back key and pointer events, as the bindings say.
//
// The window calls HandleSdlEvent() for every event it polls, before or during the input step;
// nothing is needed at the end of a frame.
#include <SDL2/SDL.h>

#include <map>
#include <optional>
#include <string>

#include "platform/core/engine.h"
#include "platform/input/bindings.h"

namespace wh {

class InputDevices : public EngineService {
 public:
  // Reads DATA/bindings.json (written with the defaults when missing); without a data folder
  // the defaults apply.
  explicit InputDevices(Engine& e);
  int order() const override { return -110; }  // just before the input layer
  void OnInput() override;

  static InputDevices& Get();  // the current engine's

  void HandleSdlEvent(const SDL_Event& e);

  const Bindings& bindings() const { return bindings_; }
  void SetBindings(Bindings b);
  const std::string& bindingsPath() const { return path_; }
  // Uses `b` from now on and writes it to the bindings file (when there is a data folder).
  // False, with the reason in *error, when the file could not be written; `b` is used anyway.
  bool SaveBindings(Bindings b, std::string* error = nullptr);

  // "Press a key": the next key (or gamepad button) pressed is taken instead of reaching the
  // bindings. Escape, or the gamepad's back button, cancels.
  enum class Capture { None, Key, GamepadButton };
  void BeginCapture(Capture what);
  void CancelCapture() { capture_ = Capture::None; }
  Capture capturing() const { return capture_; }
  // The captured name ("E", "Left Shift", "a"), once; an empty string when cancelled.
  std::optional<std::string> TakeCaptured();

  // SIGTSTP (Ctrl+Z in a terminal) pauses the game as a lost focus does, then stops the process
  // one frame later, so the pause panel is what shows when it continues. Tests turn the stop off.
  static void InstallSuspendHandler();
  static inline bool stopOnSuspend = true;

  // The window's size in the coordinates of SDL's mouse events, when it differs from the UI's
  // screen size (high-density displays). 0 x 0: the same.
  void SetWindowSize(int width, int height);

 private:
  void Key(SDL_Scancode sc, bool down);
  void ReleaseAll();
  void GamepadButton(const std::string& name, bool down);
  void Press(const std::string& button, bool down);
  Vec2 ToScreen(float windowX, float windowY) const;
  int TouchId(SDL_FingerID f, bool create);

  Engine& engine_;
  Bindings bindings_;
  std::string path_;
  std::map<SDL_Scancode, bool> keysHeld_;
  // Keys that went down since the last frame: a tap shorter than a frame still moves its axis
  // for one frame.
  std::map<SDL_Scancode, bool> keysTapped_;
  std::map<std::string, float> stick_;  // SDL axis name -> -1..1
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  Vec2 mouseDelta_;
  bool rightHeld_ = false, leftHeld_ = false;
  bool clickInteract_ = false;  // the left button went down on a locked pointer
  std::map<SDL_FingerID, int> touches_;
  Capture capture_ = Capture::None;
  std::optional<std::string> captured_;
  int stopIn_ = -1;  // frames until the process stops itself after a suspend
  int windowW_ = 0, windowH_ = 0;
};

// Forwards to the current engine's devices.
void HandleSdlEvent(const SDL_Event& e);

}  // namespace wh
