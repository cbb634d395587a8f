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
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "services/ad_mediation.h"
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
    // The scene's ads initialiser starts the test-ad network: a test sees an interstitial only
    // where it asks for one (by starting the service itself first).
    if (AdMediation& ads = engine->service<AdMediation>(); !ads.initialized())
      ads.settings.interstitial.fillRate = 0;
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

  // Presses and releases the mouse on the middle of a control, one frame each, as a player would.
  void Tap(const std::string& path) {
    GameObject* o = Obj(path);
    ASSERT_TRUE(o);
    Rect r = o->GetComponent<RectTransform>()->screenRect();
    Vec2 p{r.x + r.width / 2, r.y + r.height / 2};
    engine->service<Input>().QueuePointer({PointerEvent::Phase::Down, -1, p});
    engine->Frame();
    engine->service<Input>().QueuePointer({PointerEvent::Phase::Up, -1, p});
    engine->Frame();
  }
  // Where the object's first quad or label comes in the draw list, back to front; -1 not drawn.
  int DrawIndex(const std::string& path) const {
    GameObject* o = Obj(path);
    UIDrawList list = UISystem::Get().BuildDrawList();
    for (size_t i = 0; i < list.cmds.size(); ++i)
      if (list.cmds[i].object == o) return static_cast<int>(i);
    return -1;
  }
  float DrawnAlpha(const std::string& path) const {
    GameObject* o = Obj(path);
    for (const UIDrawCmd& c : UISystem::Get().BuildDrawList().cmds)
      if (c.object == o) return c.color.w;
    return 0;
  }
  int Clicks() { return audio().PlayedCount("button_click"); }

  GameControll* gc = nullptr;
  PlayerController* player = nullptr;
  Enemy* enemy = nullptr;
  SoundManager* sound = nullptr;
};

}  // namespace wh::test
