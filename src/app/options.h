#pragma once
// Command line of the game executable.
#include <optional>
#include <string>
#include <vector>

namespace wh {

struct GameOptions {
  bool headless = false;
  long frames = -1;  // -1: until the game quits (headless demo: a default length)
  long seed = -1;
  std::string dataDir, scene, scenario, screenshot;
  double renderScale = 0;  // --render-scale: 0 adapts, else the pinned share (0.25..1)
  std::string quality;  // --quality: "Low", "Medium" or "High" for this run; empty: the preference
  bool logJson = false;
  bool stateHash = false;
  bool autoplay =
      false;  // the player bot plays (from the start scene, unless --scene names another)
  bool help = false;
};

// Parses argv; on a bad argument returns nullopt and sets `error`.
std::optional<GameOptions> ParseGameOptions(const std::vector<std::string>& args,
                                            std::string* error);
extern const char* kGameUsage;

}  // namespace wh
