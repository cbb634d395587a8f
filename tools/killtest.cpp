// killtest: kills children writing into the preferences and analytics stores and save.xml, many
// times over, and reports what the files held afterwards. Exit code 0 when nothing was damaged or
// lost.
//   killtest [--kills N] [--seed N] [--store preferences|analytics|save|all] [--dir DIR]
#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "store_kill.h"

int main(int argc, char** argv) {
  long kills = 10000;
  uint64_t seed = 1;
  std::string which = "all", dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--kills" && more)
      kills = std::strtol(argv[++i], nullptr, 10);
    else if (a == "--seed" && more)
      seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--store" && more)
      which = argv[++i];
    else if (a == "--dir" && more)
      dir = argv[++i];
    else {
      fmt::print(stderr,
                 "usage: killtest [--kills N] [--seed N] [--store preferences|analytics|save|all] "
                 "[--dir DIR]\n");
      return 2;
    }
  }
  if (which != "all" && which != "preferences" && which != "analytics" && which != "save") {
    fmt::print(stderr, "killtest: unknown store '{}'\n", which);
    return 2;
  }
  bool ownDir = dir.empty();
  if (ownDir)
    dir =
        (std::filesystem::temp_directory_path() / fmt::format("wh-killtest-{}", getpid())).string();
  int code = 0;
  for (auto make : {wh::kill::PreferencesTarget, wh::kill::AnalyticsTarget, wh::kill::SaveTarget}) {
    auto target = make();
    if (which != "all" && which != target->name()) continue;
    auto s = wh::kill::Run(*target, dir + "/" + target->name(), kills, seed);
    fmt::print(
        "{}: {} kills, {} integrity failures, {} committed frames lost ({} frames committed)\n",
        target->name(), s.kills, s.integrityFailures, s.framesLost, s.framesCommitted);
    fmt::print("{}", s.Faults());
    if (!s.ok() || s.kills != kills) code = 1;
  }
  if (ownDir) std::filesystem::remove_all(dir);
  return code;
}
