#pragma once
// The physics world: a Bullet simulation of the scene's colliders and rigid bodies, stepped at
// the engine's fixed step, with trigger and collision callbacks after each step.
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace wh {

class Collider;
namespace physics_detail {
struct World;
}

class PhysicsWorld : public EngineService {
 public:
  explicit PhysicsWorld(Engine& e);
  ~PhysicsWorld() override;
  int order() const override { return -100; }
  void OnFixedStep(float dt) override;

  Vec3 gravity() const;
  void SetGravity(Vec3 g);
  bool queriesHitTriggers = true;
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool LayersCollide(int a, int b) const;

  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, LayerMask mask,
               QueryTriggers triggers);
  // How many times a ray enters something on its way: each solid where the ray goes in, a mesh
  // at each face turned towards it; not what it starts in. One pass, whatever the count.
  int CountCrossings(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                     QueryTriggers triggers);
  bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit* hit, float maxDistance,
                  LayerMask mask, QueryTriggers triggers);
  void SyncTransforms();

  // Enabled colliders, in the order they came; `version` changes whenever one comes or goes.
  const std::vector<Collider*>& colliders() const;
  unsigned long long version() const;
  // Changes whenever a static collider (solid, on no rigid body: walls, doors, furniture) enters
  // the world, leaves it, moves, turns, changes shape or layer. Read after SyncTransforms.
  unsigned long long staticVersion() const;

  physics_detail::World& impl() { return *impl_; }

 private:
  std::unique_ptr<physics_detail::World> impl_;
};

}  // namespace wh
