#pragma once
// Remapping: which actions the player may put on other keys and gamepad buttons, which keys
// cannot be taken, and what a new key does to the bindings (the first key of the action is
// replaced; other keys of it stay, so the arrow keys still walk beside a remapped WASD).
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/input/bindings.h"

namespace wh {

class KeyRemap {
 public:
  // A row of the controls: a virtual button, or one direction of a movement axis.
  struct Action {
    const char* label;
    const char* button;  // empty for an axis direction
    const char* axis;
    bool positive;
  };
  static std::span<const Action> Actions();
  static const Action* Find(const std::string& label);

  // The keys and gamepad buttons bound to an action.
  static std::vector<std::string> Keys(const Bindings& b, const Action& a);
  static std::vector<std::string> Pad(const Bindings& b, const Action& a);

  // Why `key` (an SDL key name) cannot be bound, or nothing when it can.
  static std::optional<std::string> RefuseKey(const std::string& key);
  static std::optional<std::string> RefusePad(const std::string& button);

  // `key` becomes the action's first key (or its gamepad button). The bindings are unchanged
  // when the key is refused.
  static Bindings BindKey(Bindings b, const Action& a, const std::string& key);
  static Bindings BindPad(Bindings b, const Action& a, const std::string& button);

  // The other actions sharing a key or gamepad button with `a`.
  static std::vector<std::string> Conflicts(const Bindings& b, const Action& a);
  // Actions, among the remappable ones, that share anything with another.
  static bool HasConflicts(const Bindings& b);

  // The defaults for the remappable actions; the rest of `b` (look speeds, extra entries) kept.
  static Bindings Reset(Bindings b);
};

}  // namespace wh
