/*
 * Gathers what devices and on-screen controls report and answers the game's queries by name.
 * Button changes, fed axis values, pointer events, the back key and focus wait in queues until
 * OnInput() makes them current. Values from SetAxis(), SetDeviceAxis() and virtual axes skip the
 * queues and count at once. While input is blocked, axis queries give 0 and button queries false.
 */
#include "platform/input/input.h"

#include <cmath>

#include "platform/core/log.h"

namespace wh {

namespace {

// One value that is not a number or infinite would leave the view or the walk broken for good
// (every turn after it is NaN too), so it counts as 0; said once per axis, not once per frame.
float Refuse(std::string_view axis, float value, bool& warned) {
  if (std::isfinite(value)) return value;
  if (!warned) Log::Warningf("input: axis '{}' was given {}; counted as 0", axis, value);
  warned = true;
  return 0;
}

}  // namespace

void VirtualAxis::Update(float value) {
  value_ = Refuse(name_, value, warned_);
}

// A finite value returns before refused_ is touched, so the map gains entries only for names that
// were given a bad one.
float Input::Finite(std::string_view name, float value) {
  if (std::isfinite(value)) return value;
  return Refuse(name, value, refused_[std::string(name)]);
}

Input& Input::Get() {
  return Engine::current()->service<Input>();
}

void Input::OnInput() {
  long f = engine_.frameCount();
  for (auto& [name, down] : queued_) {
    // Presses are dropped while blocked, but releases still count; otherwise a button let go
    // during the block would stay held after it.
    if (down && blocked_) continue;
    Button& b = buttons_[name];
    if (down) {
      b.held = true;
      b.downFrame = f;
    } else {
      b.held = false;
      // A press and release queued together leave `held` false, yet GetButtonDown() and
      // GetButtonUp() are both true for this frame.
      b.upFrame = f;
    }
  }
  queued_.clear();
  fed_ = std::move(fedNext_);
  fedNext_.clear();
  if (blocked_) fed_.clear();
  // backRaw_ records the press even while blocked; backDown_ does not.
  backRaw_ = backQueued_;
  backDown_ = backQueued_ && !blocked_;
  backQueued_ = false;
  pointers_ = std::move(pointerQueue_);
  pointerQueue_.clear();
  // -1 means no change is waiting, 0 focus lost, 1 focus gained.
  if (focusQueued_ >= 0) {
    if (focusQueued_ == 0) focusLostFrame_ = f;
    focused_ = focusQueued_ == 1;
    focusQueued_ = -1;
  }
}

// Every source adds up: an on-screen joystick, devices, scripted values and this frame's deltas,
// so any of them can drive the player while the others rest at zero.
float Input::GetAxis(std::string_view name) const {
  if (blocked_) return 0;
  // The sum is not clamped: a key at 1 and a joystick at 1 give 2.
  float v = 0;
  if (auto it = device_.find(name); it != device_.end()) v += it->second;
  if (auto it = virtualAxes_.find(name); it != virtualAxes_.end() && it->second)
    v += it->second->GetValue();
  if (auto it = set_.find(name); it != set_.end()) v += it->second;
  if (auto it = fed_.find(name); it != fed_.end()) v += it->second;
  return std::isfinite(v) ? v : 0.f;  // huge sources can overflow when added
}

bool Input::GetButtonDown(std::string_view name) const {
  auto it = buttons_.find(name);
  // The stamp expires by itself once the frame count moves on.
  return !blocked_ && it != buttons_.end() && it->second.downFrame == engine_.frameCount();
}
bool Input::GetButtonUp(std::string_view name) const {
  auto it = buttons_.find(name);
  return !blocked_ && it != buttons_.end() && it->second.upFrame == engine_.frameCount();
}
bool Input::GetButton(std::string_view name) const {
  auto it = buttons_.find(name);
  return !blocked_ && it != buttons_.end() && it->second.held;
}

void Input::RegisterVirtualAxis(VirtualAxis* axis) {
  if (!axis) return;
  auto it = virtualAxes_.find(axis->name());
  if (it != virtualAxes_.end() && it->second != axis)
    Log::Warningf("input: a virtual axis named '{}' was already registered; replaced",
                  axis->name());
  // The pointer is not owned, so the axis must be unregistered before it is destroyed.
  virtualAxes_[axis->name()] = axis;
}
void Input::UnRegisterVirtualAxis(std::string_view name) {
  if (auto it = virtualAxes_.find(name); it != virtualAxes_.end()) virtualAxes_.erase(it);
}
bool Input::AxisExists(std::string_view name) const {
  return virtualAxes_.count(name) > 0;
}
VirtualAxis* Input::VirtualAxisReference(std::string_view name) const {
  auto it = virtualAxes_.find(name);
  return it == virtualAxes_.end() ? nullptr : it->second;
}

void Input::SetButtonDown(std::string_view name) {
  queued_.emplace_back(std::string(name), true);
}
void Input::SetButtonUp(std::string_view name) {
  queued_.emplace_back(std::string(name), false);
}
void Input::FeedAxis(std::string_view name, float value) {
  // Feeds within a frame add up, 0.5 and 0.25 to 0.75, and last one frame.
  fedNext_[std::string(name)] += Finite(name, value);
}
void Input::SetAxis(std::string_view name, float value) {
  // Stays in force until set again or cleared by ClearAxis().
  set_[std::string(name)] = Finite(name, value);
}
void Input::SetDeviceAxis(std::string_view name, float value) {
  value = Finite(name, value);
  if (value == 0) {
    if (auto it = device_.find(name); it != device_.end()) device_.erase(it);
  } else {
    device_[std::string(name)] = value;
  }
}
void Input::ClearAxis(std::string_view name) {
  if (auto it = set_.find(name); it != set_.end()) set_.erase(it);
}

}  // namespace wh
