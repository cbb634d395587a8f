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
// previous expectation, and logged within its "after".."before" window. One that is not met in
// time fails the run, naming the step. Patterns are RE2 syntax, matched in linear time.
//
// A run ends at a quit step, when every step is done, or when an expectation fails. One that has
// not ended by then is stopped at its limit: kLimitGrace seconds after the latest time its steps
// name, at most kMaxLimit; the stop has its own exit code and log line.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace wh {

class Scenario : public EngineService {
 public:
  static constexpr int kExitFailed = 1;
  static constexpr int kExitLimit = 4;
  static constexpr double kLimitGrace = 60;
  static constexpr double kMaxLimit = 600;
  // Every frame looks at every step; more than this would make frames of a hostile file slow.
  static constexpr size_t kMaxSteps = 10000;

  explicit Scenario(Engine& e);
  ~Scenario() override;
  int order() const override { return -200; }  // before input: its presses land this frame

  // Reads a scenario file (or its text); false with `error` set (file, line, field) when it is
  // broken, and then no steps are kept.
  bool Load(const std::string& file, LoadError* error);
  bool Parse(const std::string& text, const std::string& file, LoadError* error);
  void OnInput() override;
  void OnEndOfFrame() override;
  // At the end of the run: fails the expectations still open. Returns the exit code (0, 1 or 4).
  int Finish();
  bool failed() const { return failed_; }
  bool limitReached() const { return limitReached_; }
  const std::string& failure() const { return failure_; }
  bool quitRequested() const { return quit_; }
  // Seconds of real time after which the run is stopped; negative: never (the caller stops it,
  // as with --frames).
  double limit() const { return limit_; }
  void SetLimit(double seconds) { limit_ = seconds; }

 private:
  struct Step;
  class Watcher;
  bool Take(const std::string& file, LoadError* error,
            const std::function<std::optional<JsonDocument>()>& parse);
  bool Read(const JsonDocument& doc, LoadError* error);
  void Fail(const Step& s, const std::string& why);
  void Say(LogLevel level, const std::string& text);  // a line of ours, unseen by expectations
  void Run(Step& s);

  Engine& engine_;
  std::string file_;
  std::vector<Step> steps_;
  std::shared_ptr<Watcher> watcher_;
  size_t nextExpect_ = 0;
  double limit_ = kLimitGrace;
  bool failed_ = false, quit_ = false, limitReached_ = false;
  std::string failure_;
};

}  // namespace wh
