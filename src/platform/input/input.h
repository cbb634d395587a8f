#pragma once
// The touch input layer: named axes ("Horizontal", "Vertical", "Mouse X", "Mouse Y"), virtual
// buttons read as "went down this frame" ("Interact", "Crouch", "Drop", "Unhide", "Pause"),
// virtual axes that components register and write (the on-screen joystick), and the back key.
// Devices (keyboard, mouse, touch, gamepad) and scripted input of headless runs feed it.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace wh {

// An axis a component owns and writes; registered by name with the input layer.
class VirtualAxis {
 public:
  explicit VirtualAxis(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  void Update(float value);  // a value that is not finite counts as 0
  float GetValue() const { return value_; }

 private:
  std::string name_;
  float value_ = 0;
  bool warned_ = false;
};

// One pointer (touch or mouse) event in screen pixels, origin at the bottom left.
struct PointerEvent {
  enum class Phase { Down, Move, Up } phase;
  int id = 0;
  Vec2 position;
};

class Input : public EngineService {
 public:
  explicit Input(Engine& e) : engine_(e) {}
  int order() const override { return -100; }  // before every other service
  void OnInput() override;

  // The current engine's input layer.
  static Input& Get();

  // ---- reading (game code) ----
  float GetAxis(std::string_view name) const;
  bool GetButtonDown(std::string_view name) const;  // true for exactly one frame per press
  bool GetButtonUp(std::string_view name) const;
  bool GetButton(std::string_view name) const;  // held
  bool GetBackKeyDown() const { return backDown_; }
  // The back key even while game input is blocked: for whatever covers the screen and closes on
  // it (a full-screen ad of the game's own).
  bool GetBackKeyDownOverGame() const { return backRaw_; }

  // ---- virtual input registry ----
  // The axis is read through the pointer until unregistered, added to the other sources; a second
  // axis of the same name replaces the first (and logs a warning).
  void RegisterVirtualAxis(VirtualAxis* axis);
  void UnRegisterVirtualAxis(std::string_view name);
  bool AxisExists(std::string_view name) const;
  VirtualAxis* VirtualAxisReference(std::string_view name) const;

  // ---- writing (devices, on-screen buttons, scripted input) ----
  // Axis values that are not finite (NaN, infinity) count as 0, with one warning per axis.
  // A press becomes "down" in the next frame's input step, for that one frame.
  void SetButtonDown(std::string_view name);
  void SetButtonUp(std::string_view name);
  void PressBackKey() { backQueued_ = true; }
  // A device axis value for the coming frame (summed over sources; mouse deltas add up).
  void FeedAxis(std::string_view name, float value);
  // A value that stays until changed (scripted input, gamepad sticks).
  void SetAxis(std::string_view name, float value);
  void ClearAxis(std::string_view name);
  // A device's value (keys, sticks, mouse motion of the last frame), added to whatever the axis
  // reads otherwise, so that keyboard and gamepad work beside an on-screen joystick.
  void SetDeviceAxis(std::string_view name, float value);

  // While set (a full-screen ad is up), the game reads no button, axis or back key, and presses
  // made meanwhile are dropped rather than kept for later. Pointer events still reach the user
  // interface, where whatever covers the screen takes them.
  void SetGameInputBlocked(bool blocked) { blocked_ = blocked; }
  bool gameInputBlocked() const { return blocked_; }

  // The window lost the focus or was minimised, or the app was sent to the background or
  // suspended: true in the one frame after it happened (each time: a minimise after the focus
  // went counts again). hasFocus() stays false until it is back.
  bool GetFocusLost() const { return focusLostFrame_ == engine_.frameCount(); }
  bool hasFocus() const { return focused_; }
  void SetFocus(bool focused) { focusQueued_ = focused ? 1 : 0; }

  // Pointer events of this frame, for the user interface.
  void QueuePointer(PointerEvent e) { pointerQueue_.push_back(e); }
  // Where a mouse rests over the window without a button held (hover); none while the pointer is
  // locked, away from the window, or on touch screens.
  void SetHoverPosition(Vec2 p) {
    hover_ = p;
    hasHover_ = true;
  }
  void ClearHover() { hasHover_ = false; }
  bool hoverPosition(Vec2* p) const {
    if (hasHover_) *p = hover_;
    return hasHover_;
  }
  const std::vector<PointerEvent>& pointerEvents() const { return pointers_; }

 private:
  struct Button {
    bool held = false;
    long downFrame = -1, upFrame = -1;
  };
  Engine& engine_;
  std::map<std::string, VirtualAxis*, std::less<>> virtualAxes_;
  std::map<std::string, float, std::less<>> fedNext_, fed_, set_, device_;
  std::map<std::string, Button, std::less<>> buttons_;
  std::vector<std::pair<std::string, bool>> queued_;  // name, down
  float Finite(std::string_view name, float value);

  std::map<std::string, bool, std::less<>> refused_;  // axes warned about a non-finite value
  bool backQueued_ = false, backDown_ = false, backRaw_ = false;
  bool blocked_ = false;
  int focusQueued_ = -1;  // -1 no change
  bool focused_ = true;
  long focusLostFrame_ = -1;
  std::vector<PointerEvent> pointerQueue_, pointers_;
  Vec2 hover_;
  bool hasHover_ = false;
};

}  // namespace wh
