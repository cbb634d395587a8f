#pragma once
// Loads the gameplay spine scene (assets/scenes/WakeUpLoop.scene.json) with a chosen start-up
// state and gives the tests its parts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "actors/enemy.h"
#include "actors/player_controller.h"
#include "gameplay/game_controll.h"
#include "gameplay/game_controller.h"
#include "gameplay/sound_manager.h"
#include "menu/main_menu.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/preferences_store.h"
#include "platform/core/scene.h"
#include "platform/ui/button.h"
#include "support/engine_fixture.h"
#include "world/interact.h"

namespace wh::test {

class GameplayTest : public EngineTest {
 protected:
  GameplayTest() {
    MainMenu::i = -1;
    AudioListener::volume = 1;
    AudioListener::pause = false;
  }
  ~GameplayTest() override {
    AudioListener::volume = 1;
    AudioListener::pause = false;
  }

  // "TutorialPlayed" as stored (nothing when absent) and the main menu's choice (-1: none).
  void Load(std::optional<std::string> tutorialPlayed = "true", int choice = 1) {
    if (tutorialPlayed) engine->prefs().SetString("TutorialPlayed", *tutorialPlayed);
    MainMenu::i = choice;
    LoadError err;
    ASSERT_TRUE(engine->scenes().LoadNow("WakeUpLoop", &err)) << err.ToString();
    gc = Obj("Game")->GetComponent<GameControll>();
    player = Obj("Player")->GetComponent<PlayerController>();
    enemy = Obj("Enemy")->GetComponent<Enemy>();
    sound = Obj("Sound")->GetComponent<SoundManager>();
    ASSERT_TRUE(gc && player && enemy && sound);
  }

  GameObject* Obj(const std::string& path) const {
    GameObject* o = engine->Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  bool Shown(const std::string& path) const { return Obj(path)->activeInHierarchy(); }
  // Steps frames until the scaled clock reaches `t` (a held clock fails after a while).
  void RunUntil(double t) {
    long limit = engine->frameCount() + static_cast<long>((t - engine->time()) * 120) + 600;
    while (engine->time() < t - 1e-6) {
      if (engine->frameCount() > limit) {
        ADD_FAILURE() << "the clock did not reach " << t << "; it is at " << engine->time();
        return;
      }
      engine->Frame();
    }
  }
  // The error lines, for failure messages.
  std::string ErrorText() const {
    std::string out;
    for (auto& l : log->lines)
      if (l.level == LogLevel::Error) out += l.text + "\n";
    return out;
  }
  Audio& audio() { return engine->service<Audio>(); }
  int Clicks() { return audio().PlayedCount("button_click"); }

  GameControll* gc = nullptr;
  PlayerController* player = nullptr;
  Enemy* enemy = nullptr;
  SoundManager* sound = nullptr;
};

}  // namespace wh::test
