#pragma once
// The character capsule: an upright capsule moved by collide-and-slide sweeps, with steps,
// a slope limit and a ground probe. It is a collider too, so rays and triggers see it.
#include "platform/physics/collider.h"

namespace wh {

class CharacterController : public Collider {
 public:
  float height = 2.f;  // including both caps; may change at run time (crouch)
  float radius = 0.5f;
  float stepOffset = 0.3f;  // highest step climbed
  float slopeLimit = 45.f;  // steepest walkable slope, degrees
  float skinWidth = 0.02f;  // gap kept from surfaces

  // Moves with a horizontal velocity in units per second over this frame's time; the vertical
  // part is ignored and gravity is applied. Returns whether the capsule ends grounded.
  bool SimpleMove(Vec3 speed);
  // Moves by a displacement (no gravity added).
  void Move(Vec3 motion);

  bool isGrounded() const { return grounded_; }
  Vec3 velocity() const { return velocity_; }
  // Foot of the capsule (lowest point) in world space.
  Vec3 footPosition() const;

  void AppendTriangles(std::vector<Vec3>&, std::vector<int>&) const override {}

 protected:
  btCollisionShape* MakeShape(Vec3 scale, MeshStore& keep) const override;
  Vec4 ShapeKey() const override { return {radius, height, 0, 0}; }
  bool followsRotation() const override { return false; }

 private:
  void MoveBy(Vec3 motion, float dt);
  bool grounded_ = false;
  Vec3 velocity_;
  float fallSpeed_ = 0;  // downward speed from gravity, units per second
};

}  // namespace wh
