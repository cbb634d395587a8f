// The one fuzz executable. The target that runs is named by the name the program is started by
// (build/fuzz/fuzz/NAME_fuzz, a link to it) or else by its first argument
// (`wakehouse-fuzz NAME [libFuzzer flags]`), which reaches the workers of -fork and -jobs, started
// without it, through the environment. One link of the game for every reader instead of one each.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_target.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"

namespace {

constexpr const char* kTargetVariable = "WH_FUZZ_TARGET";
wh::fuzz::Target chosen = nullptr;

std::string NameFromProgram(const char* argv0) {
  std::string self = argv0;
  self = self.substr(self.rfind('/') + 1);
  const std::string suffix = "_fuzz";
  if (self.size() <= suffix.size() || !self.ends_with(suffix)) return {};
  return self.substr(0, self.size() - suffix.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const auto& targets = wh::fuzz::Targets();
  std::string name = NameFromProgram((*argv)[0]);
  if (name.empty() && *argc > 1 && targets.count((*argv)[1])) {
    name = (*argv)[1];
    setenv(kTargetVariable, name.c_str(), 1);
    for (int i = 1; i < *argc; ++i) (*argv)[i] = (*argv)[i + 1];
    --*argc;
  } else if (name.empty()) {
    if (const char* e = std::getenv(kTargetVariable)) name = e;
  }
  auto it = targets.find(name);
  if (it == targets.end()) {
    std::fprintf(stderr,
                 "%s: no fuzz target \"%s\"; start it as NAME_fuzz or with NAME first:", (*argv)[0],
                 name.c_str());
    for (const auto& [known, target] : targets) std::fprintf(stderr, " %s", known.c_str());
    std::fprintf(stderr, "\n");
    std::exit(2);
  }
  chosen = it->second;
  // Quiet and without a sound device: the readers are what is fuzzed.
  wh::Log::SetStderr(false);
  wh::Audio::AllowDevice(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return chosen(data, size);
}
