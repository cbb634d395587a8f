// The scenario reader, and a few frames of the run it loads: a scenario is a file from outside
// that drives the game's input, calls and log expectations.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/scenario.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wh::Log::SetStderr(false);
  wh::Audio::AllowDevice(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
