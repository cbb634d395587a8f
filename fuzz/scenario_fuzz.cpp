// The scenario reader, and a few frames of the run it loads: a scenario is a file from outside
// that drives the game's input, calls and log expectations.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/scenario.h"
#include "fuzz_target.h"
#include "platform/core/engine.h"

WH_FUZZ_TARGET(scenario) {
  std::string text(reinterpret_cast<const char*>(data), size);
  wh::Engine engine;
  wh::Scenario& scenario = engine.service<wh::Scenario>();
  wh::LoadError err;
  if (!scenario.Parse(text, "fuzz.json", &err)) return 0;
  // A few frames: the steps due by then run and the expectations look at the log.
  engine.RunFrames(3);
  (void)scenario.Finish();
  return 0;
}
