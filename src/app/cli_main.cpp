// wakehouse-cli: the game's tools.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/validate.h"
#include "platform/audio/audio.h"
#include "platform/core/paths.h"
#include "services/analytics_service.h"

namespace {
const char* kUsage =
    "usage: wakehouse-cli COMMAND [args]\n"
    "  validate-scene FILE...   check scene and prefab files; exit 1 when any is broken\n"
    "  analytics [--last N] [--data-dir DIR]\n"
    "                           print the stored analytics events, oldest first\n";

int Analytics(const std::vector<std::string>& args) {
  int last = 0;
  std::string dataDir;
  for (size_t i = 0; i < args.size(); ++i) {
    bool more = i + 1 < args.size();
    if (args[i] == "--last" && more) {
      try {
        last = std::stoi(args[++i]);
      } catch (const std::exception&) {
        last = -1;
      }
      if (last <= 0) {
        std::fprintf(stderr, "wakehouse-cli analytics: --last needs a positive number\n");
        return 2;
      }
    } else if (args[i] == "--data-dir" && more) {
      dataDir = args[++i];
    } else {
      std::fprintf(stderr, "wakehouse-cli analytics: unknown argument '%s'\n%s", args[i].c_str(),
                   kUsage);
      return 2;
    }
  }
  // A folder given is read as it is; only the default one is looked up (and made).
  std::string dir = dataDir.empty() ? wh::ResolveDataDir("") : dataDir;
  if (dir.empty()) {
    std::fprintf(stderr, "wakehouse-cli analytics: no data folder\n");
    return 1;
  }
  return wh::PrintAnalytics(dir, last, std::cout);
}
}  // namespace

int main(int argc, char** argv) {
  // Tools build engines to check files; they neither play a sound nor open a window (engines are
  // headless by default), so no device is opened and no sound system complains on the terminal.
  wh::Audio::AllowDevice(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "help") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  std::string cmd = args[0];
  args.erase(args.begin());
  if (cmd == "validate-scene") return wh::ValidateScenes(args);
  if (cmd == "analytics") return Analytics(args);
  std::fprintf(stderr, "wakehouse-cli: unknown command '%s'\n%s", cmd.c_str(), kUsage);
  return 2;
}
