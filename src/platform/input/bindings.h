#pragma once
// Which keys, mouse movements and gamepad controls drive the input layer's axes and virtual
// buttons. Kept in DATA/bindings.json: written with the defaults on first run, read on start.
#include <optional>
#include <string>
#include <vector>

namespace wh {

struct AxisBinding {
  std::string name;                   // "Horizontal"
  std::vector<std::string> positive;  // key names (SDL scancode names: "D", "Right")
  std::vector<std::string> negative;  // "A", "Left"
  std::string gamepadAxis;            // SDL controller axis name: "leftx", "righty", ...
  bool invertGamepad = false;         // sticks report down as positive
  std::string mouse;                  // "x" or "y": mouse motion (look axes)
};

struct ButtonBinding {
  std::string name;                  // "Interact"; "Back" is the back key
  std::vector<std::string> keys;     // SDL scancode names
  std::vector<std::string> gamepad;  // SDL controller button names: "a", "start", ...
};

struct Bindings {
  std::vector<AxisBinding> axes;
  std::vector<ButtonBinding> buttons;
  // The look axes are rates (the game multiplies them by the frame time):
  float mouseSensitivity = 0.1f;  // look axis units per pixel moved within 1/60 s
  float stickLookSpeed = 6.f;     // look axis units at full right-stick deflection
  float deadZone = 0.2f;          // stick deflection below this counts as 0

  static Bindings Defaults();
  const AxisBinding* axis(const std::string& name) const;
  const ButtonBinding* button(const std::string& name) const;

  // Parses a bindings document. Sections and entries left out keep their defaults. On failure
  // *error holds "FILE:LINE: what" and nothing is returned.
  static std::optional<Bindings> Parse(const std::string& text, const std::string& file,
                                       std::string* error);
  std::string ToJson() const;

  // Reads the file; a missing file is written with the defaults; a broken one logs one error
  // line naming file and line and gives the defaults (the file is left for the player to fix).
  static Bindings LoadOrCreate(const std::string& path);
};

}  // namespace wh
