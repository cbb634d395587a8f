#pragma once
#include <string>
#include <vector>

namespace wh {
// Checks scene and prefab files as the game would load them; prints one line per file.
// Returns 0 when all are sound, 1 when any is broken, 2 without files.
int ValidateScenes(const std::vector<std::string>& files);
}  // namespace wh
