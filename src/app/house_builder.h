#pragma once
// The house is written as a plan (assets/house/house.plan.json: rooms, openings and doors, stairs,
// furniture, items, locks, hiding places, way points, lamps, tasks) and turned into the gameplay
// scene file by this builder. Walls, floors, ceilings, door frames, stairs, the item database, the
// inventory slots and the task list all follow from the plan, so that they cannot disagree.
#include <string>
#include <vector>

namespace wh {

struct HouseBuild {
  bool ok = false;
  std::string error;  // file and field of the first problem
  std::string text;   // the scene file
};

// Reads the plan (and the spine and furniture files it names, beside it) and writes the scene.
HouseBuild BuildHouse(const std::string& planFile);

// wakehouse-cli house build|check [PLAN] [SCENE]: writes the scene, or compares the committed one.
int HouseCommand(const std::string& assetsDir, const std::vector<std::string>& args);

}  // namespace wh
