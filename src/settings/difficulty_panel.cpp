/*
 * Runs the choice between the two difficulty levels and names the one in force. Opening the panel
 * describes the stored level, and Describe previews another without saving it. Choose writes the
 * level to the preferences store and to the live SettingsApplier, if there is one, before it
 * raises onChosen, so listeners find it already saved.
 */
#include "settings/difficulty_panel.h"

#include <cmath>

#include <fmt/format.h>

#include "gameplay/game_controller.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"
#include "settings/game_settings.h"
#include "settings/settings_applier.h"

namespace wh {

WH_COMPONENT(DifficultyPanel) {
  t.Field("description", &DifficultyPanel::description)
      .Field("onChosen", &DifficultyPanel::onChosen)
      .Field("onClose", &DifficultyPanel::onClose)
      .Op("Open", &DifficultyPanel::Open)
      .Op("Close", &DifficultyPanel::Close)
      .Op("Choose", &DifficultyPanel::Choose)
      .Op("Describe", &DifficultyPanel::Describe);
}

WH_COMPONENT(DifficultyLabel) {}

std::string DifficultyPanel::DescriptionOf(int level) {
  DifficultyFactors f = DifficultyFactors::For(Difficulty::Gentle);
  // Turns a factor into the percentage taken off: sight 0.7 gives 100 - 70 = 30, so "30% less
  // far". Days is a plain multiplier, printed as 2x.
  auto pct = [](float k) { return std::lround(100 - k * 100); };
  std::string gentle =
      fmt::format("she sees {}% less far, hears {}% less far and walks {}% slower; {}x the days",
                  pct(f.sight), pct(f.hearing), pct(f.speed), std::lround(f.days));
  if (level == 1) return "Chosen: Gentle. " + gentle + ".";
  return "Chosen: Normal. With Gentle " + gentle + ".";
}

void DifficultyPanel::Open() {
  gameObject()->SetActive(true);
  Describe(GameSettings::Load(PreferencesStore::Get()).difficulty);
}

void DifficultyPanel::Close() {
  GameController::ClickSound();
  gameObject()->SetActive(false);
  onClose.Invoke();
}

void DifficultyPanel::Describe(int level) {
  if (description) description->text = DescriptionOf(level);
}

void DifficultyPanel::Choose(int level) {
  GameController::ClickSound();
  if (level != 0 && level != 1) return;
  PreferencesStore::Get().SetInt("Difficulty", level);
  Log::Infof("difficulty: {} chosen", DifficultyName(static_cast<Difficulty>(level)));
  // Keeps the applier's copy in step, since DifficultyLabel reads it before the store. The enemy's
  // values are not rescaled here; that happens when an applier wakes.
  if (SettingsApplier* a = SettingsApplier::current()) a->settings.difficulty = level;
  Describe(level);
  onChosen.Invoke();
}

void DifficultyLabel::OnEnable() {
  Text* t = GetComponent<Text>();
  if (!t) return;
  SettingsApplier* a = SettingsApplier::current();
  // level() turns any number but 1 into Normal, so the label always has a name.
  Difficulty d = a ? a->settings.level() : GameSettings::Load(PreferencesStore::Get()).level();
  t->text = std::string("Difficulty: ") + DifficultyName(d);
}

}  // namespace wh
