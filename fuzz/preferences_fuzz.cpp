// The stored preferences as the game reads them back. Each line of the input is a row of the
// store's table, "key<TAB>kind<TAB>value" (see WriteRows). The rows go into prefs.db of a fresh
// data folder;
// the store opens it, the Hands room starts on it (tutorial flag, items, hints, the save's
// "LoadGame"), the player takes the objective panel's OK (the settings) and the objectives are
// shown. What the game applies must be in range: a
// master volume from 0 to 1, a look sensitivity within its slider's range.
#include <cmath>
#include <cstdio>

#include "actors/player_controller.h"
#include "fuzz_support.h"
#include "gameplay/game_controll.h"
#include "gameplay/game_controller.h"
#include "gameplay/show_objectives.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/scene.h"
#include "platform/ui/slider.h"

namespace {

void Check(bool ok, const char* what, float v) {
  if (ok) return;
  std::fprintf(stderr, "%s out of range: %g\n", what, v);
  std::abort();
}

}  // namespace

WH_FUZZ_TARGET(preferences) {
  const std::string dir = wh::fuzz::FreshDataDir();
  wh::fuzz::WriteRows(
      dir + "/prefs.db", "CREATE TABLE prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value)",
      "INSERT OR REPLACE INTO prefs VALUES (?, ?, ?)", 3, wh::fuzz::Text(data, size));

  wh::EngineOptions o;
  o.dataDir = dir;
  o.frameTime = 0.1f;
  wh::AudioListener::volume = 1;
  {
    wh::Engine engine(o);
    engine.scenes().LoadScene("Hands");
    engine.RunFrames(3);
    // The player's OK on the objective panel, which applies the stored settings, and the
    // objectives shown as they are after it.
    wh::GameController* registry = wh::GameController::Instance.get();
    if (registry && registry->ref_GameControll) registry->ref_GameControll->OkObjective();
    engine.RunFrames(2);
    if (registry && registry->ref_ShowObjectives) registry->ref_ShowObjectives->UpdateObjective();
    engine.RunFrames(1);
    float volume = wh::AudioListener::volume;
    Check(std::isfinite(volume) && volume >= 0 && volume <= 1, "volume", volume);
    if (registry && registry->ref_GameControll) {
      wh::GameControll& game = *registry->ref_GameControll;
      if (game.player && game.sensitivitySlider) {
        float s = game.player->mouseSensetivity;
        Check(std::isfinite(s) && s >= game.sensitivitySlider->minValue &&
                  s <= game.sensitivitySlider->maxValue,
              "sensitivity", s);
      }
    }
  }
  return 0;
}
