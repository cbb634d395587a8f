#pragma once
// The player's settings: what each one is called in the preferences store, its range and
// default, and where it shows in the settings panel. "Volume" and "Sensitivity" are the two the
// game always had; the rest are keys of their own.
//
// A stored value of the wrong kind, out of its range or not a number is not used: the default
// applies and one line in the log says which key and why (once a run). Nothing stored is changed
// by reading.
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace wh {

class PreferencesStore;

enum class Difficulty { Normal = 0, Gentle = 1 };

struct GameSettings {
  // Audio
  float masterVolume = 1;
  float musicVolume = 1;
  float effectsVolume = 1;
  // Controls
  float sensitivity = 50;
  bool invertY = false;
  bool holdToCrouch = false;
  // Display
  float fieldOfView = 62;  // vertical degrees, the player camera's own
  float brightness = 1;
  bool fullscreen = false;
  int frameRateCap = 60;  // 0: as fast as it goes
  bool showFps = false;
  int quality = 0;  // the renderer's preset, a Quality: Low, Medium or High
  // Accessibility
  bool subtitles = true;  // the cutscenes' lines and the captions of key sounds
  float subtitleScale = 1;
  bool reduceShake = false;
  bool reduceHeadBob = false;
  bool highContrastHud = false;
  // Chosen at a new game
  int difficulty = 0;

  Difficulty level() const { return difficulty == 1 ? Difficulty::Gentle : Difficulty::Normal; }

  // The settings in force: the stored ones (defaults where absent or unusable, each unusable one
  // logged once a run), with what the command line chose for this run over them.
  static GameSettings Load(const PreferencesStore& p);
};

// One setting as the store and the panel see it.
struct SettingInfo {
  // Word: an Int on the panel, stored as the label of its choice ("Medium"), read back in any
  // letter case.
  enum class Kind { Float, Int, Bool, Word };
  enum class Shown { Slider, Toggle, Choice, Hidden };
  const char* key;
  Kind kind;
  float min, max, def;
  const char* section;  // "Audio", "Controls", "Display", "Accessibility"
  const char* label;
  Shown shown;
  std::vector<float> choices;             // Choice: the only values allowed
  std::vector<const char*> choiceLabels;  // beside them
  enum class Format { Percent, Whole, Degrees, Times } format = Format::Whole;
  float GameSettings::*f = nullptr;
  int GameSettings::*i = nullptr;
  bool GameSettings::*b = nullptr;

  float Get(const GameSettings& s) const;
  // Sets the field to `v` as its kind holds it (no range check).
  void Set(GameSettings& s, float v) const;
  // Whether `v` may be used: finite, in the range, one of the choices.
  bool Accepts(float v) const;
  // The values it takes, for log lines ("0 to 1", "one of 30 60 120 0", "Low, Medium or High").
  std::string Allowed() const;
  // The value as the panel shows it ("80 %", "62°", "On", "Unlimited").
  std::string Label(float v) const;
  // Writes the field of `s` under its key, in its kind.
  void Store(PreferencesStore& p, const GameSettings& s) const;
};

// What the settings keep for one run of the game (one engine): the preset the command line chose,
// in force instead of the stored one (which it leaves as it is) until the player picks one; and
// the unusable stored values already reported, so that reading again at every scene does not
// repeat them.
struct SettingsRun : EngineService {
  explicit SettingsRun(Engine&) {}
  std::optional<int> quality;
  std::set<std::string> reported;
};

// Every setting, in the panel's order.
std::span<const SettingInfo> AllSettings();
const SettingInfo* FindSetting(const std::string& key);

// The factors Gentle puts over the scene's values; Normal is 1 for each.
struct DifficultyFactors {
  float sight = 1, hearing = 1, speed = 1, days = 1;
  static DifficultyFactors For(Difficulty d);
};
const char* DifficultyName(Difficulty d);

}  // namespace wh
