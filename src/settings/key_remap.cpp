/*
 * Edits key and gamepad bindings for a fixed table of actions. The functions work on values: a
 * Bindings goes in by copy and the altered one comes back, so nothing takes effect until the
 * caller uses the result. Binding first checks the name against the refusals, then finds the
 * action's list and swaps the key in. Clashes are not prevented, only listed by Conflicts.
 */
#include "settings/key_remap.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include <fmt/format.h>

namespace wh {

namespace {

// An empty button string sends a row to its axis, where `positive` picks the side. Neither string
// may be null, since the code reads `*a.button` directly.
const std::vector<KeyRemap::Action>& ActionTable() {
  static const std::vector<KeyRemap::Action> t = {
      {"Move forward", "", "Vertical", true},
      {"Move back", "", "Vertical", false},
      {"Step left", "", "Horizontal", false},
      {"Step right", "", "Horizontal", true},
      {"Interact", "Interact", "", false},
      {"Crouch", "Crouch", "", false},
      {"Drop", "Drop", "", false},
      {"Leave hiding place", "Unhide", "", false},
      {"Torch", "Torch", "", false},
      {"Task list", "Tasks", "", false},
      {"Inventory", "Inventory", "", false},
      {"Pause", "Pause", "", false},
  };
  return t;
}

// Finds the action's key list inside `b`, adding an empty binding if there is none, so the result
// is never null. The pointer goes stale if that vector grows later.
std::vector<std::string>* KeyList(Bindings& b, const KeyRemap::Action& a) {
  if (*a.button) {
    for (auto& bb : b.buttons)
      if (bb.name == a.button) return &bb.keys;
    b.buttons.push_back(ButtonBinding{a.button, {}, {}});
    return &b.buttons.back().keys;
  }
  for (auto& ax : b.axes)
    if (ax.name == a.axis) return a.positive ? &ax.positive : &ax.negative;
  b.axes.push_back(AxisBinding{a.axis, {}, {}, "", false, ""});
  return a.positive ? &b.axes.back().positive : &b.axes.back().negative;
}

// `first` takes the place of the first key that could be chosen; keys that cannot be (Escape
// on Pause) stay behind it.
template <class Refuse>
void Replace(std::vector<std::string>& list, const std::string& first, Refuse refused) {
  // Removing the key first prevents a duplicate. Binding Up to {W, Up} leaves {W}, then W is
  // replaced, giving {Up}; binding E instead gives {E, Up}.
  list.erase(std::remove(list.begin(), list.end(), first), list.end());
  auto it = std::find_if(list.begin(), list.end(), [&](auto& k) { return !refused(k); });
  if (it == list.end())
    list.insert(list.begin(), first);
  else
    *it = first;
}

bool Shares(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (auto& x : a)
    if (std::find(b.begin(), b.end(), x) != b.end()) return true;
  return false;
}

}  // namespace

std::span<const KeyRemap::Action> KeyRemap::Actions() {
  return ActionTable();
}

const KeyRemap::Action* KeyRemap::Find(const std::string& label) {
  for (const Action& a : ActionTable())
    if (label == a.label) return &a;
  return nullptr;
}

std::vector<std::string> KeyRemap::Keys(const Bindings& b, const Action& a) {
  // Works on a copy because KeyList may add an entry, and the caller's bindings are const.
  Bindings copy = b;
  return *KeyList(copy, a);
}

std::vector<std::string> KeyRemap::Pad(const Bindings& b, const Action& a) {
  if (!*a.button) return {};
  const ButtonBinding* bb = b.button(a.button);
  return bb ? bb->gamepad : std::vector<std::string>{};
}

// The text returned is the reason to show; nullopt means the key can be bound. Replace asks the
// same question of keys already in a list, so a key refused here is also never pushed out by a new
// one.
std::optional<std::string> KeyRemap::RefuseKey(const std::string& key) {
  if (key.empty() || SDL_GetScancodeFromName(key.c_str()) == SDL_SCANCODE_UNKNOWN)
    return std::string("That key has no name the game can keep; choose another");
  if (key == "Escape") return std::string("Escape stays on Pause and Back");
  if (key == "F11") return std::string("F11 switches fullscreen; choose another key");
  if (key == "F3" || key == "F4")
    return fmt::format("{} is kept for the developer tools; choose another key", key);
  if (key == "AC Back") return std::string("The back key stays on Back");
  return std::nullopt;
}

std::optional<std::string> KeyRemap::RefusePad(const std::string& button) {
  if (button.empty() ||
      SDL_GameControllerGetButtonFromString(button.c_str()) == SDL_CONTROLLER_BUTTON_INVALID)
    return std::string("That button has no name the game can keep; choose another");
  if (button == "back") return std::string("The back button stays on Back");
  if (button == "guide") return std::string("The guide button belongs to the system");
  return std::nullopt;
}

Bindings KeyRemap::BindKey(Bindings b, const Action& a, const std::string& key) {
  if (RefuseKey(key)) return b;
  Replace(*KeyList(b, a), key, [](auto& k) { return RefuseKey(k).has_value(); });
  return b;
}

Bindings KeyRemap::BindPad(Bindings b, const Action& a, const std::string& button) {
  if (!*a.button || RefusePad(button)) return b;
  for (auto& bb : b.buttons)
    if (bb.name == a.button)
      Replace(bb.gamepad, button, [](auto& k) { return RefusePad(k).has_value(); });
  return b;
}

std::vector<std::string> KeyRemap::Conflicts(const Bindings& b, const Action& a) {
  std::vector<std::string> out;
  std::vector<std::string> keys = Keys(b, a), pad = Pad(b, a);
  for (const Action& o : ActionTable()) {
    // The label is compared as well as the address, so a copied Action does not conflict with its
    // own row.
    if (&o == &a || std::string(o.label) == a.label) continue;
    if (Shares(keys, Keys(b, o)) || Shares(pad, Pad(b, o))) out.push_back(o.label);
  }
  return out;
}

bool KeyRemap::HasConflicts(const Bindings& b) {
  for (const Action& a : ActionTable())
    if (!Conflicts(b, a).empty()) return true;
  return false;
}

Bindings KeyRemap::Reset(Bindings b) {
  Bindings d = Bindings::Defaults();
  // The keys go first, as KeyList adds a missing button entry that the gamepad loop below then
  // finds.
  for (const Action& a : ActionTable()) {
    *KeyList(b, a) = Keys(d, a);
    if (*a.button)
      for (auto& bb : b.buttons)
        if (bb.name == a.button) bb.gamepad = Pad(d, a);
  }
  return b;
}

}  // namespace wh
