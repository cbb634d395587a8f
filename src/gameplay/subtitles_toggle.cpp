/*
 * Shows whether subtitles are on and flips the stored preference on a click. The label is checked
 * against the setting every frame, so a change made elsewhere appears without any notification.
 */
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
  Update();
}

void SubtitlesToggle::Update() {
  const char* state = Subtitles::Enabled() ? "On" : "Off";
  // Written only on a difference, so an unchanged state costs one comparison per frame and no
  // assignment.
  if (Text* t = stateText.get(); t && t->text != state) t->text = state;
}

void SubtitlesToggle::Toggle() {
  GameController::ClickSound();
  // The settings panel reads the store when it opens: the two switches agree.
  PreferencesStore::Get().SetInt("Subtitles", Subtitles::Enabled() ? 0 : 1);
  Update();
  if (Subtitles* s = Subtitles::current()) s->Refresh();
}

}  // namespace wh
