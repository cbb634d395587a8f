#include "platform/input/devices.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/ui/ui_system.h"

namespace wh {

InputDevices::InputDevices(Engine& e) : engine_(e) {
  const std::string& dir = e.options().dataDir;
  if (dir.empty()) {
    bindings_ = Bindings::Defaults();
  } else {
    path_ = (std::filesystem::path(dir) / "bindings.json").string();
    bindings_ = Bindings::LoadOrCreate(path_);
  }
}

InputDevices& InputDevices::Get() {
  return Engine::current()->service<InputDevices>();
}

void HandleSdlEvent(const SDL_Event& e) {
  InputDevices::Get().HandleSdlEvent(e);
}

void InputDevices::SetBindings(Bindings b) {
  bindings_ = std::move(b);
}

// Written beside the old file and renamed over it, so a failed write leaves the old one whole.
bool InputDevices::SaveBindings(Bindings b, std::string* error) {
  bindings_ = std::move(b);
  if (path_.empty()) return true;
  std::string tmp = path_ + ".tmp";
  std::error_code ec;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << bindings_.ToJson();
    out.flush();
    if (!out) ec = std::make_error_code(std::errc::io_error);
  }
  if (!ec) std::filesystem::rename(tmp, path_, ec);
  if (ec) {
    std::filesystem::remove(tmp);
    std::string why = fmt::format("input: cannot write '{}': {}", path_, ec.message());
    Log::Warning(why);
    if (error) *error = why;
    return false;
  }
  Log::Infof("input: bindings written to '{}'", path_);
  return true;
}

void InputDevices::BeginCapture(Capture what) {
  capture_ = what;
  captured_.reset();
}

std::optional<std::string> InputDevices::TakeCaptured() {
  std::optional<std::string> c = std::move(captured_);
  captured_.reset();
  return c;
}

namespace {
volatile std::sig_atomic_t gSuspended = 0;
void OnSuspendSignal(int) {
  gSuspended = 1;
}
}  // namespace

void InputDevices::InstallSuspendHandler() {
  struct sigaction sa {};
  sa.sa_handler = OnSuspendSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &sa, nullptr);
}

void InputDevices::SetWindowSize(int width, int height) {
  windowW_ = width;
  windowH_ = height;
}

Vec2 InputDevices::ToScreen(float wx, float wy) const {
  Vec2 screen = UISystem::ScreenSize();
  float sx = windowW_ > 0 ? screen.x / windowW_ : 1.f;
  float sy = windowH_ > 0 ? screen.y / windowH_ : 1.f;
  // SDL counts y down from the top; the UI counts it up from the bottom.
  return {wx * sx, screen.y - wy * sy};
}

int InputDevices::TouchId(SDL_FingerID f, bool create) {
  if (auto it = touches_.find(f); it != touches_.end()) return it->second;
  if (!create) return -2;
  int id = 0;
  for (bool used = true; used; ++id) {
    used = false;
    for (auto& [finger, n] : touches_) used = used || n == id;
    if (!used) break;
  }
  touches_[f] = id;
  return id;
}

void InputDevices::Key(SDL_Scancode sc, bool down) {
  bool was = keysHeld_[sc];
  if (was == down) return;
  keysHeld_[sc] = down;
  if (down) keysTapped_[sc] = true;
  const char* name = SDL_GetScancodeName(sc);
  for (auto& b : bindings_.buttons)
    if (std::find(b.keys.begin(), b.keys.end(), name) != b.keys.end()) Press(b.name, down);
}

// A bound button goes down or up; "Back" is the back key, which only goes down.
void InputDevices::Press(const std::string& button, bool down) {
  Input& in = Input::Get();
  if (button == "Back") {
    if (down) in.PressBackKey();
  } else if (down) {
    in.SetButtonDown(button);
  } else {
    in.SetButtonUp(button);
  }
}

void InputDevices::GamepadButton(const std::string& name, bool down) {
  for (auto& b : bindings_.buttons)
    if (std::find(b.gamepad.begin(), b.gamepad.end(), name) != b.gamepad.end()) Press(b.name, down);
}

void InputDevices::HandleSdlEvent(const SDL_Event& e) {
  Input& in = Input::Get();
  // While a key is being chosen, presses go to the capture, not to the game.
  if (capture_ != Capture::None) {
    bool key = e.type == SDL_KEYDOWN && !e.key.repeat;
    bool pad = e.type == SDL_CONTROLLERBUTTONDOWN;
    if (key || pad) {
      const char* name = key ? SDL_GetScancodeName(e.key.keysym.scancode)
                             : SDL_GameControllerGetStringForButton(
                                   static_cast<SDL_GameControllerButton>(e.cbutton.button));
      std::string n = name ? name : "";
      bool cancel = key ? e.key.keysym.scancode == SDL_SCANCODE_ESCAPE : n == "back";
      if (cancel || (key == (capture_ == Capture::Key))) {
        captured_ = cancel ? std::string() : n;
        capture_ = Capture::None;
      }
      return;
    }
  }
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) return;
      Key(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
          e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        in.SetFocus(false);
        ReleaseAll();
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                 e.window.event == SDL_WINDOWEVENT_RESTORED) {
        in.SetFocus(true);
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      in.SetFocus(false);
      ReleaseAll();
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      in.SetFocus(true);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // the touch events carry it
      if (rightHeld_ || SDL_GetRelativeMouseMode())
        mouseDelta_ = mouseDelta_ +
                      Vec2{static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)};
      if (leftHeld_)
        in.QueuePointer({PointerEvent::Phase::Move, -1,
                         ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
      if (SDL_GetRelativeMouseMode())
        in.ClearHover();
      else
        in.SetHoverPosition(
            ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (e.button.button == SDL_BUTTON_RIGHT) rightHeld_ = down;
      if (e.button.button != SDL_BUTTON_LEFT) return;
      // A locked pointer (mouse look) points nowhere: it starts no press on the UI; its click
      // is "Interact" on what the view is aimed at.
      if (down ? !leftHeld_ && SDL_GetRelativeMouseMode() : clickInteract_) {
        clickInteract_ = down;
        Press("Interact", down);
        return;
      }
      if (leftHeld_ == down) return;
      leftHeld_ = down;
      in.QueuePointer({down ? PointerEvent::Phase::Down : PointerEvent::Phase::Up, -1,
                       ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // the mouse events carry it
      Vec2 screen = UISystem::ScreenSize();
      Vec2 p{e.tfinger.x * screen.x, (1.f - e.tfinger.y) * screen.y};
      if (e.type == SDL_FINGERDOWN) {
        in.QueuePointer({PointerEvent::Phase::Down, TouchId(e.tfinger.fingerId, true), p});
      } else {
        int id = TouchId(e.tfinger.fingerId, false);
        if (id < 0) return;  // went down before we were listening
        bool up = e.type == SDL_FINGERUP;
        in.QueuePointer({up ? PointerEvent::Phase::Up : PointerEvent::Phase::Move, id, p});
        if (up) touches_.erase(e.tfinger.fingerId);
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_IsGameController(e.cdevice.which)) {
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
          pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
          Log::Infof("input: gamepad '{}' connected",
                     SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?");
        }
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
        stick_.clear();  // a stick held at unplugging must not keep pushing
      }
      break;
    case SDL_CONTROLLERAXISMOTION: {
      const char* name =
          SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis));
      if (name) stick_[name] = std::clamp(e.caxis.value / 32767.f, -1.f, 1.f);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const char* name = SDL_GameControllerGetStringForButton(
          static_cast<SDL_GameControllerButton>(e.cbutton.button));
      if (name) GamepadButton(name, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    }
    default:
      break;
  }
}

// Keys and buttons held when the focus goes never report their release: let them all go.
void InputDevices::ReleaseAll() {
  for (auto& [sc, held] : keysHeld_)
    if (held) Key(sc, false);
  stick_.clear();
  mouseDelta_ = {0, 0};
  rightHeld_ = false;
}

void InputDevices::OnInput() {
  Input& in = Input::Get();
  if (stopIn_ >= 0 && stopIn_-- == 0) std::raise(SIGSTOP);
  if (gSuspended) {
    gSuspended = 0;
    in.SetFocus(false);
    ReleaseAll();
    if (stopOnSuspend) stopIn_ = 1;
  }
  // The look axes are rates, as the game multiplies them by the frame time: the mouse's motion
  // since the last frame over that frame's real length. Scaled to a 1/60 s frame, so that one
  // pixel turns what it did at 60 fps, at any frame rate. A frame of no length keeps the motion
  // for the next one; a paused game (time scale 0) multiplies it by 0 and does not turn.
  float dt = engine_.unscaledDeltaTime();
  Vec2 mouse = dt > 0 ? mouseDelta_ * (1.f / (60.f * dt)) : Vec2{0, 0};
  auto held = [&](const std::vector<std::string>& keys) {
    for (auto& k : keys)
      if (auto sc = SDL_GetScancodeFromName(k.c_str()); keysHeld_[sc] || keysTapped_[sc])
        return true;
    return false;
  };
  for (const AxisBinding& a : bindings_.axes) {
    float v = (held(a.positive) ? 1.f : 0.f) - (held(a.negative) ? 1.f : 0.f);
    float s = 0;
    if (auto it = stick_.find(a.gamepadAxis); !a.gamepadAxis.empty() && it != stick_.end()) {
      float m = std::abs(it->second);
      float dz = bindings_.deadZone;
      s = m <= dz ? 0.f : std::copysign((m - dz) / (1.f - dz), it->second);
      if (a.invertGamepad) s = -s;
    }
    if (a.mouse.empty()) {
      v = std::clamp(v + s, -1.f, 1.f);
    } else {
      // Mouse motion (y up), plus the right stick, whose deflection is a rate already.
      float d = a.mouse == "x" ? mouse.x : -mouse.y;
      v += d * bindings_.mouseSensitivity + s * bindings_.stickLookSpeed;
    }
    in.SetDeviceAxis(a.name, v);
  }
  keysTapped_.clear();
  if (dt > 0) mouseDelta_ = {0, 0};
}

}  // namespace wh
