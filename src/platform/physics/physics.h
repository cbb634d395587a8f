#pragma once
// Physics queries and the types they return: layers and masks, ray and sphere casts, contacts.
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace wh {

class Collider;
class GameObject;
class Rigidbody;

// A set of the 32 object layers. Scene files write it as an integer or a list of layer names.
struct LayerMask {
  unsigned value = 0;
  static constexpr int kIgnoreRaycast = 2;
  static constexpr LayerMask Everything() { return {0xffffffffu}; }
  // What queries without a mask hit: every layer but "Ignore Raycast".
  static constexpr LayerMask DefaultRaycastLayers() { return {~(1u << kIgnoreRaycast)}; }
  static constexpr LayerMask Of(int layer) { return {layer >= 0 && layer < 32 ? 1u << layer : 0u}; }
  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < 32 && (value >> layer & 1u);
  }
  bool operator==(const LayerMask&) const = default;

  // Layer names: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI"; the
  // rest are free for the project. -1 / empty for unknown ones.
  static int NameToLayer(std::string_view name);
  static std::string LayerToName(int layer);
  static void SetLayerName(int layer, std::string name);
  static LayerMask GetMask(std::initializer_list<std::string_view> names);
};

template <>
struct Codec<LayerMask> {
  static void Read(LayerMask& v, const json& j, RefResolver&);
  static json Write(const LayerMask& v, RefResolver&) { return v.value; }
};

// The first thing a ray or a sphere cast met. `gameObject` is the rigid body's object when the
// collider belongs to one.
struct RaycastHit {
  Ref<Collider> collider;
  Ref<GameObject> gameObject;
  Ref<Rigidbody> rigidbody;
  Vec3 point;
  Vec3 normal;
  float distance = 0;
};

// A collision start, as seen by one of the two objects: `collider` and `gameObject` are the
// other side; `relativeVelocity` is the other body's velocity minus this one's, just before the
// impact.
struct Collision {
  Ref<Collider> collider;
  Ref<GameObject> gameObject;
  Ref<Rigidbody> rigidbody;
  Vec3 relativeVelocity;
  Vec3 point;
  Vec3 normal;  // points from the other body towards this one
};

// Whether a query hits trigger colliders: per the world's setting, never, or always.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

// Shortcuts to the current engine's physics world.
struct Physics {
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      LayerMask mask = LayerMask::DefaultRaycastLayers(),
                      QueryTriggers triggers = QueryTriggers::UseGlobal);
  static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                      LayerMask mask = LayerMask::DefaultRaycastLayers(),
                      QueryTriggers triggers = QueryTriggers::UseGlobal);
  // A sphere of `radius` moved from `origin` along `direction`; colliders it already overlaps
  // at the start are not reported.
  static bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit,
                         float maxDistance = kInfinity,
                         LayerMask mask = LayerMask::DefaultRaycastLayers(),
                         QueryTriggers triggers = QueryTriggers::UseGlobal);
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool on);
  static Vec3 gravity();
  static void SetGravity(Vec3 g);
  // Pushes transforms changed since the last step into the simulation now.
  static void SyncTransforms();
};

}  // namespace wh
