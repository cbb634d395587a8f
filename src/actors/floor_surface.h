#pragma once
// What a floor is made of, for the footsteps that cross it: a tag on a floor's collider
// ("wood", "tiles", "carpet", "stone", "outside"). Walkers keep one list of step clips per
// material and fall back to their plain list on an untagged floor.
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace wh {

class FloorSurface : public Component {
 public:
  std::string material;

  // The material of the floor under `walker`: what a ray straight down from just above its
  // position meets within `reach`, passing through the walker's own colliders (empty when it
  // meets nothing or an untagged floor). The tag may sit on the collider's object or above it.
  static std::string Under(const GameObject& walker, float reach = 2.5f);
};

// The step clips a walker plays on one floor material.
struct FloorSteps {
  std::string floor;
  std::vector<AudioClipPtr> clips;
  static void Reflect(StructFields<FloorSteps>& f);
};

// The clips for `material`: the set named so, or `fallback` when there is none (or it has fewer
// than two clips: the first of a list is never played).
const std::vector<AudioClipPtr>& StepsFor(const std::string& material,
                                          const std::vector<FloorSteps>& sets,
                                          const std::vector<AudioClipPtr>& fallback);

}  // namespace wh
