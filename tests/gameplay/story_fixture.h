#pragma once
// Loads the story's test level (assets/scenes/StoryRoom.scene.json) with a chosen start-up state
// and gives the tests its story parts.
#include <sstream>

#include "gameplay/cutscene_callback.h"
#include "gameplay/cutscene_manager.h"
#include "gameplay/subtitles.h"
#include "gameplay/tutorial_manager.h"
#include "gameplay_fixture.h"
#include "save/save_game_manager.h"
#include "services/analytics_service.h"

namespace wh::test {

class StoryTest : public GameplayTest {
 protected:
  void LoadStory(std::optional<std::string> tutorialPlayed = "true", int choice = 0) {
    AnalyticsService::Get().SetStorePath(data.path() + "/analytics.db");
    if (tutorialPlayed) engine->prefs().SetString("TutorialPlayed", *tutorialPlayed);
    MainMenu::i = choice;
    if (AdMediation& ads = engine->service<AdMediation>(); !ads.initialized())
      ads.settings.interstitial.fillRate = 0;
    LoadError err;
    ASSERT_TRUE(engine->scenes().LoadNow("StoryRoom", &err)) << err.ToString();
    gc = Obj("Game")->GetComponent<GameControll>();
    player = Obj("Player")->GetComponent<PlayerController>();
    enemy = Obj("Enemy")->GetComponent<Enemy>();
    sound = Obj("Sound")->GetComponent<SoundManager>();
    tutorial = Obj("Tutorial")->GetComponent<TutorialManager>();
    cutscenes = Obj("Cutscenes")->GetComponent<CutsceneManager>();
    subtitles = Obj("Subtitles")->GetComponent<Subtitles>();
    Obj("Game")->GetComponent<SaveGameManager>()->path = data.path() + "/save.xml";
    ASSERT_TRUE(gc && player && enemy && sound && tutorial && cutscenes && subtitles);
  }
  // A first game up to the tutorial's start panel: the intro skipped, OK on the objective panel.
  void ToTutorial() {
    LoadStory(std::nullopt, -1);
    Frames(1);
    Timeline("Intro")->Skip();
    gc->OkObjective();
    Frames(1);
  }
  TimelinePlayer* Timeline(const std::string& path) {
    return Obj(path)->GetComponent<TimelinePlayer>();
  }
  // How often the analytics event was logged.
  int Events(const std::string& name) {
    AnalyticsService::Get().Flush();
    std::ostringstream out;
    PrintAnalytics(data.path(), 0, out);
    std::istringstream in(out.str());
    int n = 0;
    for (std::string line; std::getline(in, line);)
      if (line.size() >= name.size() &&
          line.compare(line.size() - name.size(), name.size(), name) == 0)
        ++n;
    return n;
  }
  // Warnings of the game (a machine without sound output warns once, which is not the game's).
  int Warnings() const {
    int n = 0;
    for (auto& l : log->lines) n += l.level == LogLevel::Warning && l.text.rfind("audio:", 0) != 0;
    return n;
  }
  std::string WarningText() const {
    std::string out;
    for (auto& l : log->lines)
      if (l.level == LogLevel::Warning) out += l.text + "\n";
    return out;
  }
  bool TorchLit() {
    return Obj("Player/Camera/Eye/Torch")->activeSelf() && Obj("HUD/TorchOn")->activeSelf();
  }
  // Steps frames for `s` seconds of scaled time.
  void For(double s) { RunUntil(engine->time() + s); }
  bool Ticked(int task) {
    return Obj("HUD/TaskList/Panel/Frame/Rows/Task" + std::to_string(task) + "/Text/Tick")
        ->activeSelf();
  }

  TutorialManager* tutorial = nullptr;
  CutsceneManager* cutscenes = nullptr;
  Subtitles* subtitles = nullptr;
};

}  // namespace wh::test
