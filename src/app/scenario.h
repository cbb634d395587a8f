#pragma once
// Scripted runs for headless play and tests. A scenario is a JSON file (comments allowed):
//   { "steps": [
//       { "at": 1.0, "press": "Interact" },                    // a virtual button goes down
//       { "at": 1.0, "back": true },                           // the back key
//       { "at": 2.0, "axis": "Vertical", "value": 1, "for": 1.5 }, // hold an axis ("for" optional)
//       { "at": 3.0, "call": "House/Player", "component": "GameControll", "op": "ScreenFade",
//         "arg": 2 },
//       { "at": 4.0, "load": "MainMenu" },
//       { "expect": "Day left", "before": 10 },               // a log line containing the text
//       { "expect": "^Day [0-9]+$", "regex": true, "after": 5, "before": 12 },
//       { "at": 30, "quit": true } ] }
// Times are seconds of real (unscaled) time since the start, so pauses do not stall a scenario.
// Expectations hold in order: each must be met by a line logged after the one that met the
// previous expectation. One that is not met in time fails the run, naming the step.
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace wh {

class Scenario : public EngineService {
 public:
  explicit Scenario(Engine& e);
  ~Scenario() override;
  int order() const override { return -200; }  // before input: its presses land this frame

  // Reads a scenario file; false with `error` set (file, line, field) when it is broken.
  bool Load(const std::string& file, LoadError* error);
  void OnInput() override;
  void OnEndOfFrame() override;
  // At the end of the run: fails the expectations still open. Returns the exit code (0 or 1).
  int Finish();
  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }
  bool quitRequested() const { return quit_; }

 private:
  struct Step;
  class Watcher;
  void Fail(const Step& s, const std::string& why);
  void Run(Step& s);

  Engine& engine_;
  std::string file_;
  std::vector<Step> steps_;
  std::shared_ptr<Watcher> watcher_;
  size_t nextExpect_ = 0;
  bool failed_ = false, quit_ = false;
  std::string failure_;
};

}  // namespace wh
