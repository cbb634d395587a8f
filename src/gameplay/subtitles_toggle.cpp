#include "gameplay/subtitles_toggle.h"

#include "gameplay/game_controller.h"
#include "gameplay/subtitles.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(SubtitlesToggle) {
  t.Field("stateText", &SubtitlesToggle::stateText).Op("Toggle", &SubtitlesToggle::Toggle);
}

void SubtitlesToggle::OnEnable() {
  if (Text* t = stateText.get()) t->text = Subtitles::Enabled() ? "On" : "Off";
}

void SubtitlesToggle::Toggle() {
  GameController::ClickSound();
  PreferencesStore::Get().SetInt("Subtitles", Subtitles::Enabled() ? 0 : 1);
  OnEnable();
  if (Subtitles* s = Subtitles::current()) s->Refresh();
}

}  // namespace wh
