#pragma once
#include <string>
#include <vector>

namespace wh {

class Engine;

// Checks scene and prefab files as the game would load them; prints one line per file.
// Returns 0 when all are sound, 1 when any is broken, 2 without files.
int ValidateScenes(const std::vector<std::string>& files);

// The rules a loaded scene's objects must keep for the interaction ray, the inventory, the locks
// and the save file to work together, each broken one as "object path: rule". In every scene:
// a collectable has its database entry (same id and name), its inventory button, its enemy call
// and its save identity; a lock has a rigid body, and one with a hand clip a save identity; a
// door has a save identity and as many locks counted as hold it. In a scene with the objective
// chain (a task list) besides: sixteen tasks with text, picture, hint and hint key; door sides
// named; and where the game is won (an escape zone) the save ids the chain is keyed on present
// once: collectables 0 to 8, door 3, locks 301 and 302 with their hand clips.
std::vector<std::string> SceneRuleProblems(Engine& engine);

// Where a scene has a navigation mesh and a player spawn: every way point, collectable, lock,
// hiding place and the escape zone must be reachable on the mesh from the spawn. Builds the mesh
// when there is none yet.
std::vector<std::string> ReachabilityProblems(Engine& engine);

}  // namespace wh
