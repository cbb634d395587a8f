/*
 * Ties each setting's store key, limits, default and wording to a field of GameSettings through
 * one table of member pointers. Loading walks the table: the default goes in first, then a stored
 * value replaces it if it has the right kind and Accepts lets it through. Values travel as float
 * whatever the field's type, so reading, checking, labelling and storing share one path. A preset
 * held in SettingsRun is laid over the result last. Reports already made are remembered there too,
 * so repeated loads stay quiet while an engine exists.
 */
#include "settings/game_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/render/renderer.h"

namespace wh {

namespace {

using K = SettingInfo::Kind;
using S = SettingInfo::Shown;
using F = SettingInfo::Format;

SettingInfo Float(const char* key, float GameSettings::*m, float lo, float hi, float def,
                  const char* section, const char* label, F format, S shown = S::Slider) {
  SettingInfo s{key, K::Float, lo, hi, def, section, label, shown, {}, {}};
  s.format = format;
  s.f = m;
  return s;
}
// `labels`: shown as a choice of two named modes instead of On and Off.
SettingInfo Bool(const char* key, bool GameSettings::*m, bool def, const char* section,
                 const char* label, std::vector<const char*> labels = {}) {
  SettingInfo s{key, K::Bool, 0, 1, def ? 1.f : 0.f, section, label, S::Toggle, {}, {}};
  if (!labels.empty()) {
    s.shown = S::Choice;
    s.choices = {0, 1};
    s.choiceLabels = std::move(labels);
  }
  s.b = m;
  return s;
}
SettingInfo Choice(const char* key, int GameSettings::*m, std::vector<float> values,
                   std::vector<const char*> labels, float def, const char* section,
                   const char* label, S shown = S::Choice) {
  // Starts the range at the first value and widens it over the rest, so {30, 60, 120, 0} ends as 0
  // to 120. `values` must not be empty, as front() is read here.
  SettingInfo s{key, K::Int, values.front(), values.front(), def, section, label, shown, {}, {}};
  for (float v : values) {
    s.min = std::min(s.min, v);
    s.max = std::max(s.max, v);
  }
  s.choices = std::move(values);
  s.choiceLabels = std::move(labels);
  s.i = m;
  return s;
}

// A choice kept in the store as its label: the renderer's preset is a word, "QualityPreset".
SettingInfo Word(const char* key, int GameSettings::*m, std::vector<float> values,
                 std::vector<const char*> labels, float def, const char* section,
                 const char* label) {
  SettingInfo s = Choice(key, m, std::move(values), std::move(labels), def, section, label);
  // Only the kind changes: the row still points at an int field, so Get and Set work as for a
  // Choice, while Load, Allowed and Store take the word path.
  s.kind = K::Word;
  return s;
}

float QualityValue(Quality q) {
  return static_cast<float>(static_cast<int>(q));
}

const std::vector<SettingInfo>& Table() {
  using G = GameSettings;
  // Built on the first call and constant after that, so the pointers FindSetting hands out stay
  // good. The default in a row, not the initialiser in GameSettings, is what Load falls back to;
  // keep the two equal.
  static const std::vector<SettingInfo> t = {
      Float("Volume", &G::masterVolume, 0, 1, 1, "Audio", "Master volume", F::Percent),
      Float("MusicVolume", &G::musicVolume, 0, 1, 1, "Audio", "Music", F::Percent),
      Float("EffectsVolume", &G::effectsVolume, 0, 1, 1, "Audio", "Effects", F::Percent),
      // Whatever a slider of the game could have written is kept; only nonsense is refused.
      Float("Sensitivity", &G::sensitivity, 1, 500, 50, "Controls", "Look sensitivity", F::Whole),
      Bool("InvertLook", &G::invertY, false, "Controls", "Invert look"),
      Bool("HoldToCrouch", &G::holdToCrouch, false, "Controls", "Crouch",
           {"Press to switch", "Hold"}),
      Float("FieldOfView", &G::fieldOfView, 60, 100, 62, "Display", "Field of view", F::Degrees),
      Float("Brightness", &G::brightness, 0.5f, 1.5f, 1, "Display", "Brightness", F::Percent),
      Bool("Fullscreen", &G::fullscreen, false, "Display", "Fullscreen"),
      Choice("FrameRateCap", &G::frameRateCap, {30, 60, 120, 0}, {"30", "60", "120", "Unlimited"},
             60, "Display", "Frame rate limit"),
      Word(Renderer::kQualityPref, &G::quality,
           {QualityValue(Quality::Low), QualityValue(Quality::Medium), QualityValue(Quality::High)},
           {QualityName(Quality::Low), QualityName(Quality::Medium), QualityName(Quality::High)},
           QualityValue(Quality::Low), "Display", "Quality"),
      Bool("ShowFps", &G::showFps, false, "Display", "Show frame rate"),
      Bool("Subtitles", &G::subtitles, true, "Accessibility", "Subtitles and captions"),
      Float("SubtitleScale", &G::subtitleScale, 0.75f, 2, 1, "Accessibility", "Subtitle size",
            F::Times),
      Bool("ReduceCameraShake", &G::reduceShake, false, "Accessibility", "Reduce camera shake"),
      Bool("ReduceHeadBob", &G::reduceHeadBob, false, "Accessibility", "Reduce head bob"),
      Bool("HighContrastHud", &G::highContrastHud, false, "Accessibility", "High-contrast HUD"),
      Choice("Difficulty", &G::difficulty, {0, 1}, {"Normal", "Gentle"}, 0, "Game", "Difficulty",
             S::Hidden),
  };
  return t;
}

}  // namespace

// The row's one set member pointer picks the field. With neither f nor i set, b is used unchecked,
// so every row needs one of the three.
float SettingInfo::Get(const GameSettings& s) const {
  if (f) return s.*f;
  if (i) return static_cast<float>(s.*i);
  return s.*b ? 1.f : 0.f;
}

void SettingInfo::Set(GameSettings& s, float v) const {
  if (f)
    s.*f = v;
  else if (i)
    s.*i = static_cast<int>(std::lround(v));
  else
    s.*b = v != 0;
}

bool SettingInfo::Accepts(float v) const {
  // NaN fails both range comparisons and would slip through without isfinite. Load relies on this
  // refusal for values it could not read.
  if (!std::isfinite(v) || v < min || v > max) return false;
  if (kind == Kind::Bool) return v == 0 || v == 1;
  if (choices.empty()) return true;
  // The range alone is not enough here: 45 lies within 0 to 120 but is not a frame rate on offer.
  for (float c : choices)
    if (c == v) return true;
  return false;
}

std::string SettingInfo::Label(float v) const {
  // Named choices come before On and Off, so crouch shows "Hold" for 1, and a frame rate cap of 0
  // shows "Unlimited".
  for (size_t n = 0; n < choices.size() && n < choiceLabels.size(); ++n)
    if (choices[n] == v) return choiceLabels[n];
  if (kind == Kind::Bool) return v != 0 ? "On" : "Off";
  switch (format) {
    case Format::Percent:
      return fmt::format("{} %", std::lround(v * 100));
    case Format::Degrees:
      return fmt::format("{}°", std::lround(v));
    case Format::Times:
      return fmt::format("{:.2f}x", v);
    case Format::Whole:
      break;
  }
  return fmt::format("{}", std::lround(v));
}

std::string SettingInfo::Allowed() const {
  if (kind == Kind::Bool) return "0 or 1";
  if (kind == Kind::Word) {
    std::string out;
    for (size_t n = 0; n < choiceLabels.size(); ++n) {
      // Puts " or " only before the last label: with three of them, n = 1 adds ", " and n = 2 adds
      // " or ".
      if (n > 0) out += n + 1 == choiceLabels.size() ? " or " : ", ";
      out += choiceLabels[n];
    }
    return out;
  }
  if (choices.empty()) return fmt::format("{} to {}", min, max);
  std::string out = "one of";
  for (float c : choices) out += fmt::format(" {}", c);
  return out;
}

// Load matches a Word against these same labels, so renaming a label makes values stored under the
// old one unusable.
void SettingInfo::Store(PreferencesStore& p, const GameSettings& s) const {
  float v = Get(s);
  if (kind == Kind::Float)
    p.SetFloat(key, v);
  else if (kind == Kind::Word)
    p.SetString(key, Label(v));
  else
    p.SetInt(key, static_cast<int>(std::lround(v)));
}

std::span<const SettingInfo> AllSettings() {
  return Table();
}

const SettingInfo* FindSetting(const std::string& key) {
  for (const SettingInfo& s : Table())
    if (key == s.key) return &s;
  return nullptr;
}

GameSettings GameSettings::Load(const PreferencesStore& p) {
  GameSettings s;
  Engine* engine = Engine::current();
  SettingsRun* run = engine ? &engine->service<SettingsRun>() : nullptr;
  auto report = [&](std::string line) {
    if (!run || run->reported.insert(line).second) Log::Warning(line);
  };
  constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
  constexpr int kNoInt = std::numeric_limits<int>::min();
  for (const SettingInfo& e : Table()) {
    e.Set(s, e.def);
    if (!p.HasKey(e.key)) continue;
    float v = kNone;
    std::string shown;
    if (e.kind == K::Float) {
      v = p.GetFloat(e.key, kNone);
      shown = fmt::format("{}", v);
    } else if (e.kind == K::Word) {
      // Two different fallbacks both coming back: not a string.
      std::string word = p.GetString(e.key, "a");
      if (word == p.GetString(e.key, "b")) {
        shown = fmt::format("'{}'", word);
        // A word that matches no label leaves v as NaN but `shown` filled, so the report quotes
        // the word and lists the allowed ones.
        for (size_t n = 0; n < e.choices.size() && n < e.choiceLabels.size(); ++n)
          if (std::ranges::equal(word, std::string_view(e.choiceLabels[n]), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
              }))
            v = e.choices[n];
      }
    } else if (int n = p.GetInt(e.key, kNoInt); n != kNoInt) {
      v = static_cast<float>(n);
      shown = std::to_string(n);
    }
    // Empty only when a Word was not a string or an Int or Bool gave no int. A float always fills
    // it, even as "nan", and an empty stored word shows as '', so those go on to Accepts.
    if (shown.empty()) {
      report(fmt::format("settings: '{}' is stored as another kind of value; using the default {}",
                         e.key, e.Label(e.def)));
    } else if (!e.Accepts(v)) {
      report(
          fmt::format("settings: '{}' = {} is not a value it can take ({}); using the default {}",
                      e.key, shown, e.Allowed(), e.Label(e.def)));
    } else {
      e.Set(s, v);
    }
  }
  // Comes after the table so that the run's preset wins over the stored one. Only the returned
  // copy changes, not the store.
  if (run && run->quality) s.quality = *run->quality;
  return s;
}

DifficultyFactors DifficultyFactors::For(Difficulty d) {
  // The order is sight, hearing, speed, days: a sight of 10 becomes 7, and 3 days become 6. The
  // empty braces below keep the member defaults of 1.
  if (d == Difficulty::Gentle) return {0.7f, 0.6f, 0.8f, 2.f};
  return {};
}

const char* DifficultyName(Difficulty d) {
  return d == Difficulty::Gentle ? "Gentle" : "Normal";
}

}  // namespace wh
