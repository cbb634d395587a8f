// wakehouse-cli: the game's tools.
#include <cstdio>
#include <string>
#include <vector>

#include "app/validate.h"

namespace {
const char* kUsage =
    "usage: wakehouse-cli COMMAND [args]\n"
    "  validate-scene FILE...   check scene and prefab files; exit 1 when any is broken\n";
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "help") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  std::string cmd = args[0];
  args.erase(args.begin());
  if (cmd == "validate-scene") return wh::ValidateScenes(args);
  std::fprintf(stderr, "wakehouse-cli: unknown command '%s'\n%s", cmd.c_str(), kUsage);
  return 2;
}
