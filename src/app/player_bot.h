#pragma once
// The player bot: plays the gameplay scene through the input layer only, as a player would. It
// reads the scene to plan (which item opens which lock or door, where each task's object lies, the
// doors on the way), walks the navigation mesh, turns the view with the look axes, presses
// "Interact" when the prompt is on its target, takes the right item into the hand through the
// inventory panel's buttons, slides the puzzle into order, keeps away from her by what a player
// sees and hears of her (a hiding place she cannot see it get into, or a place it reaches well
// before her), and plays on after a death. Each task it completes is logged as "bot: task N done:
// TEXT".
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace wh {

class CutsceneCallback;
class Door;
class GameObject;

class PlayerBot : public EngineService {
 public:
  // A headless run that has not ended after this long (an hour of game time) is stopped.
  static constexpr long kMaxFrames = 60L * 60 * 60;

  explicit PlayerBot(Engine& e);
  ~PlayerBot() override;
  int order() const override { return -200; }  // before input: its axes and presses land this frame
  void OnInput() override;

  // Ends the run at the escape (exit code 0) or at game over (1).
  bool quitAtEnd = false;
  // In the main menu: a new game, or the saved game when there is one to continue.
  bool continueSaved = false;
  // Saves and leaves to the menu once this task is done (-1: plays to the end).
  int saveAfterTask = -1;

  // The tasks done so far, in the order they were done.
  const std::vector<int>& tasksDone() const { return done_; }
  bool escaped() const { return escaped_; }
  bool gameOver() const { return over_; }
  int deaths() const { return deaths_; }
  // What the bot is doing, for the log and for tests.
  const std::string& doing() const { return doing_; }

 private:
  struct Plan;
  struct Action;
  void Begin();
  void Steer(const Action& a);
  bool Walk(Vec3 to, float stop);
  bool Aim(Vec3 point);
  void Release();
  // Outside the game (the start scene, the menus): the buttons a new player presses.
  void Menu();
  bool PressButton(const std::string& path);
  void Sense();
  void SetCrouch(bool want);
  bool ClearLine(Vec3 a, Vec3 b) const;
  Vec3 HerEye() const;
  Vec3 BodyOf() const;
  bool Evade(Vec3 feet, const char* why);
  Door* DoorOnWay(Vec3 from, Vec3 to, Door* except, bool shutOnly);
  void Say(const std::string& what);
  // The story's parts that are not tasks: a cutscene is watched to its end, the tutorial's
  // screens are done one by one as they ask. Each is true while it has the controls.
  bool WatchCutscene();
  bool PlayTutorial();

  Engine& engine_;
  std::unique_ptr<Plan> plan_;
  std::vector<int> done_;
  bool escaped_ = false, over_ = false;
  int deaths_ = 0;
  std::string doing_;
  // The cutscenes of the scene (found once), the one being watched.
  std::vector<Ref<CutsceneCallback>> cutscenes_;
  int watching_ = -1;
  // The tutorial screen being done, what is done on it, since when; the plate once taken.
  int tutScreen_ = -100;
  std::string tutStep_;
  double tutAt_ = 0;
  bool tutStepDone_ = false, platePicked_ = false;
  Ref<GameObject> tutPressed_;
  std::vector<Ref<GameObject>> pressed_;  // menu buttons pressed once (a toggle is not undone)
  double menuAt_ = -10, clock_ = 0;       // clock_: real time of the run, held games included
  bool saved_ = false;
};

}  // namespace wh
