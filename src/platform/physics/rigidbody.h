#pragma once
// A rigid body: either simulated (falls, bounces, rests; the pose is written back to the
// transform after each step) or kinematic (moved by its transform: a held item, an animated
// door). Its shape is every collider on its object and its children.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace wh {

namespace physics_detail {
struct Rec;
struct World;
}  // namespace physics_detail

class Rigidbody : public Component {
 public:
  ~Rigidbody() override;
  void OnEnable() override;
  void OnDisable() override;

  bool isKinematic = false;  // may be switched at any time
  float mass = 1.f;
  bool useGravity = true;
  float drag = 0.f;
  float angularDrag = 0.05f;
  float bounciness = 0.f;
  float friction = 0.6f;

  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // radians per second
  // Adds an instant change of momentum (mass times units per second).
  void AddImpulse(Vec3 impulse);
  bool isSleeping() const;

 private:
  friend struct physics_detail::World;
  physics_detail::Rec* rec_ = nullptr;
  bool registered_ = false;
};

}  // namespace wh
