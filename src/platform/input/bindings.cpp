/*
 * Turns the JSON text of the bindings into a Bindings value and back. LoadOrCreate() hands the
 * file's text to Parse(), which starts from Defaults() and replaces the entries the document
 * names; ToJson() writes the field names that Parse() accepts. The checks inside Parse() throw
 * BadField, and its one catch turns that into a message with a line number. The result is a whole
 * Bindings or nothing, so a half-read document never takes effect.
 */
#include "platform/input/bindings.h"

#include <SDL2/SDL.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/scene.h"

namespace wh {

namespace {
using ojson = nlohmann::ordered_json;

// Carries a JSON pointer such as "/axes/Horizontal/positive/1", which leads to the value at fault,
// here the second key name.
struct BadField {
  std::string pointer, message;
};

// `valid` decides on each name, while `kind` only words the messages. An empty list passes and
// leaves that control without a key or button.
std::vector<std::string> Names(const nlohmann::json& j, const std::string& ptr,
                               bool (*valid)(const std::string&), const char* kind) {
  if (!j.is_array()) throw BadField{ptr, std::string("expected a list of ") + kind + " names"};
  std::vector<std::string> out;
  for (size_t i = 0; i < j.size(); ++i) {
    std::string p = ptr + "/" + std::to_string(i);
    if (!j[i].is_string()) throw BadField{p, std::string("expected a ") + kind + " name"};
    std::string n = j[i].get<std::string>();
    if (!valid(n)) throw BadField{p, fmt::format("unknown {} '{}'", kind, n)};
    out.push_back(n);
  }
  return out;
}

// SDL answers both an unknown and an empty name with SDL_SCANCODE_UNKNOWN, so neither gets
// through.
bool ValidKey(const std::string& n) {
  return SDL_GetScancodeFromName(n.c_str()) != SDL_SCANCODE_UNKNOWN;
}
bool ValidPadButton(const std::string& n) {
  return SDL_GameControllerGetButtonFromString(n.c_str()) != SDL_CONTROLLER_BUTTON_INVALID;
}
bool ValidPadAxis(const std::string& n) {
  return SDL_GameControllerGetAxisFromString(n.c_str()) != SDL_CONTROLLER_AXIS_INVALID;
}

float Number(const nlohmann::json& j, const std::string& ptr, float lo, float hi) {
  if (!j.is_number()) throw BadField{ptr, "expected a number"};
  float v = j.get<float>();
  // Both ends are allowed. The test is negated so that NaN, which fails every comparison, is
  // refused too.
  if (!(v >= lo && v <= hi))
    throw BadField{ptr, fmt::format("expected a number from {} to {}", lo, hi)};
  return v;
}

// Finds the entry of that name or appends a blank one, so a document can add new controls as well
// as rebind known ones. The reference holds only until the list grows again.
template <class T>
T& Entry(std::vector<T>& list, const std::string& name) {
  for (auto& e : list)
    if (e.name == name) return e;
  list.push_back(T{});
  list.back().name = name;
  return list.back();
}
}  // namespace

Bindings Bindings::Defaults() {
  Bindings b;
  b.axes = {
      {"Horizontal", {"D", "Right"}, {"A", "Left"}, "leftx", false, ""},
      {"Vertical", {"W", "Up"}, {"S", "Down"}, "lefty", true, ""},
      {"Mouse X", {}, {}, "rightx", false, "x"},
      {"Mouse Y", {}, {}, "righty", true, "y"},
  };
  // One key may sit on several buttons: Escape drives "Pause", "Back" and "Cancel" together, as
  // the devices press each entry that lists it.
  b.buttons = {
      {"Interact", {"E"}, {"a"}},
      {"Crouch", {"C"}, {"leftshoulder"}},
      {"Drop", {"G"}, {"x"}},
      {"Unhide", {"Space"}, {"b"}},
      {"Pause", {"Escape"}, {"start"}},
      {"Torch", {"F"}, {"y"}},
      {"Tasks", {"Tab"}, {}},
      {"Skip", {"Space", "Return", "Keypad Enter"}, {"a"}},
      {"Inventory", {"I"}, {}},
      {"Back", {"Escape", "AC Back"}, {"back"}},
      // Menus: press the focused control, go back one panel.
      {"Submit", {"Return", "Keypad Enter"}, {"a"}},
      {"Cancel", {"Escape"}, {"b"}},
  };
  return b;
}

// Null for an unknown name. The pointer leads into the vector, so it must not be kept across a
// change to the list.
const AxisBinding* Bindings::axis(const std::string& name) const {
  for (auto& a : axes)
    if (a.name == name) return &a;
  return nullptr;
}
const ButtonBinding* Bindings::button(const std::string& name) const {
  for (auto& b : buttons)
    if (b.name == name) return &b;
  return nullptr;
}

std::optional<Bindings> Bindings::Parse(const std::string& text, const std::string& file,
                                        std::string* error) {
  LoadError le;
  auto doc = JsonDocument::Parse(text, file, &le);
  if (!doc) {
    if (error) *error = le.ToString();
    return std::nullopt;
  }
  Bindings b = Defaults();
  try {
    const nlohmann::json& root = doc->root;
    if (!root.is_object()) throw BadField{"", "expected an object with \"axes\" and \"buttons\""};
    for (auto it = root.begin(); it != root.end(); ++it) {
      const std::string& key = it.key();
      std::string ptr = "/" + key;
      const nlohmann::json& v = it.value();
      // The dead zone ends at 0.95 because InputDevices::OnInput() divides by 1 - deadZone. At
      // 0.95 the last 0.05 of the stick's travel is stretched over 0 to 1; at 1 the divisor would
      // be 0.
      if (key == "mouseSensitivity")
        b.mouseSensitivity = Number(v, ptr, 0, 100);
      else if (key == "stickLookSpeed")
        b.stickLookSpeed = Number(v, ptr, 0, 1000);
      else if (key == "deadZone")
        b.deadZone = Number(v, ptr, 0, 0.95f);
      else if (key == "axes" || key == "buttons") {
        if (!v.is_object()) throw BadField{ptr, "expected an object of names"};
        for (auto e = v.begin(); e != v.end(); ++e) {
          std::string ep = ptr + "/" + e.key();
          if (!e.value().is_object()) throw BadField{ep, "expected an object"};
          if (key == "axes") {
            AxisBinding& a = Entry(b.axes, e.key());
            // Resets the entry to its bare name, so a named entry replaces its default as a whole.
            // {"Horizontal": {"positive": ["L"]}} leaves the axis with no negative key and no
            // stick.
            a = AxisBinding{e.key()};
            for (auto f = e.value().begin(); f != e.value().end(); ++f) {
              std::string fp = ep + "/" + f.key();
              if (f.key() == "positive")
                a.positive = Names(f.value(), fp, ValidKey, "key");
              else if (f.key() == "negative")
                a.negative = Names(f.value(), fp, ValidKey, "key");
              else if (f.key() == "gamepad") {
                // The type is tested first: converting a non-string would throw the JSON library's
                // own exception, which the catch below does not take.
                if (!f.value().is_string() || !ValidPadAxis(f.value()))
                  throw BadField{fp,
                                 "expected a gamepad axis: leftx, lefty, rightx, righty, "
                                 "lefttrigger, righttrigger"};
                a.gamepadAxis = f.value();
              } else if (f.key() == "invertGamepad") {
                if (!f.value().is_boolean()) throw BadField{fp, "expected true or false"};
                a.invertGamepad = f.value();
              } else if (f.key() == "mouse") {
                // A value of another type equals none of these strings, so a number is refused
                // here too and the assignment below gets a string. "" means no mouse motion.
                if (f.value() != "x" && f.value() != "y" && f.value() != "")
                  throw BadField{fp, "expected \"x\" or \"y\""};
                a.mouse = f.value();
              } else {
                throw BadField{fp, "unknown field '" + f.key() + "'"};
              }
            }
          } else {
            ButtonBinding& bb = Entry(b.buttons, e.key());
            // As with axes, {"Pause": {"keys": ["P"]}} also drops the default gamepad button.
            bb = ButtonBinding{e.key()};
            for (auto f = e.value().begin(); f != e.value().end(); ++f) {
              std::string fp = ep + "/" + f.key();
              if (f.key() == "keys")
                bb.keys = Names(f.value(), fp, ValidKey, "key");
              else if (f.key() == "gamepad")
                bb.gamepad = Names(f.value(), fp, ValidPadButton, "gamepad button");
              else
                throw BadField{fp, "unknown field '" + f.key() + "'"};
            }
          }
        }
      } else {
        throw BadField{ptr, "unknown field '" + key + "'"};
      }
    }
  } catch (const BadField& f) {
    if (error) {
      // `doc` is declared outside the try block, so the pointer can still be looked up in it here.
      LoadError e{file, doc->LineOf(f.pointer), f.pointer, f.message};
      *error = e.ToString();
    }
    return std::nullopt;
  }
  return b;
}

std::string Bindings::ToJson() const {
  ojson root;
  // Starts as an object so that an empty list is written as {}; a plain null would be refused by
  // Parse().
  ojson ax = ojson::object();
  for (auto& a : axes) {
    ojson o = ojson::object();
    // Fields left out read back as empty or false, since Parse() resets each named entry. An empty
    // gamepad axis has to be left out, as Parse() refuses "" there.
    if (!a.positive.empty()) o["positive"] = a.positive;
    if (!a.negative.empty()) o["negative"] = a.negative;
    if (!a.gamepadAxis.empty()) o["gamepad"] = a.gamepadAxis;
    if (a.invertGamepad) o["invertGamepad"] = true;
    if (!a.mouse.empty()) o["mouse"] = a.mouse;
    ax[a.name] = o;
  }
  ojson bt = ojson::object();
  for (auto& b : buttons) bt[b.name] = ojson{{"keys", b.keys}, {"gamepad", b.gamepad}};
  root["axes"] = ax;
  root["buttons"] = bt;
  root["mouseSensitivity"] = mouseSensitivity;
  root["stickLookSpeed"] = stickLookSpeed;
  root["deadZone"] = deadZone;
  return root.dump(2) + "\n";
}

Bindings Bindings::LoadOrCreate(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    Bindings d = Defaults();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out << d.ToJson())
      Log::Infof("input: wrote the default bindings to '{}'", path);
    else
      Log::Warningf("input: cannot write '{}'; using the default bindings", path);
    return d;
  }
  std::string err;
  std::optional<std::string> text = ReadFile(path, JsonDocument::kMaxBytes, &err);
  std::optional<Bindings> b = text ? Parse(*text, path, &err) : std::nullopt;
  if (!b) {
    // Only a read failure needs the path added; a message from Parse() names the file already.
    if (!text) err = path + ": cannot be read: " + err;
    Log::Errorf("input: {}; using the default bindings", err);
    return Defaults();
  }
  return *b;
}

}  // namespace wh
