/*
 * Finds the material of the floor below a walker with a downward ray, and picks the step clips
 * that belong to it. The two functions are joined only by a plain string. An empty string, for no
 * floor or an untagged one, makes StepsFor return the fallback list.
 */
#include "actors/floor_surface.h"

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace wh {

WH_COMPONENT(FloorSurface) {
  t.Field("material", &FloorSurface::material);
}

void FloorSteps::Reflect(StructFields<FloorSteps>& f) {
  f.Field("floor", &FloorSteps::floor).Field("clips", &FloorSteps::clips);
}

std::string FloorSurface::Under(const GameObject& walker, float reach) {
  Vec3 from = walker.transform.position() + Vec3{0, 0.3f, 0};
  // The walker's own colliders (its capsule, a held item) are stepped through.
  for (int tries = 0; tries < 4 && reach > 0; ++tries) {
    RaycastHit hit;
    if (!Physics::Raycast(from, Vec3{0, -1, 0}, hit, reach, LayerMask::DefaultRaycastLayers(),
                          QueryTriggers::Ignore) ||
        !hit.collider.get())
      return {};
    GameObject* o = hit.collider->gameObject();
    bool own = false;
    for (const GameObject* up = o; up && !own; up = up->parent()) own = up == &walker;
    if (own) {
      // The extra 0.01 starts the next ray just below the point hit. A hit at 0.3 leaves 2.19 of
      // the default reach of 2.5.
      float on = hit.distance + 0.01f;
      from = from + Vec3{0, -on, 0};
      reach -= on;
      continue;
    }
    for (; o; o = o->parent())
      if (auto* f = o->GetComponent<FloorSurface>()) return f->material;
    return {};
  }
  return {};
}

const std::vector<AudioClipPtr>& StepsFor(const std::string& material,
                                          const std::vector<FloorSteps>& sets,
                                          const std::vector<AudioClipPtr>& fallback) {
  if (material.empty()) return fallback;
  // The result refers into the caller's own lists, so those must outlive its use.
  for (const FloorSteps& s : sets)
    if (s.floor == material && s.clips.size() >= 2) return s.clips;
  return fallback;
}

}  // namespace wh
