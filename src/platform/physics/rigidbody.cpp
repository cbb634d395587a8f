/*
 * Forwards a component's calls to the Bullet body that the physics world keeps for it. Enabling
 * and disabling add it to and remove it from the world, and reads give zero or false while no
 * Bullet body exists. Writes sync the world first, then skip kinematic bodies and non-finite
 * vectors.
 */
#include "platform/physics/rigidbody.h"

#include "platform/core/registry.h"
#include "platform/physics/physics_internal.h"

namespace wh {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {
btRigidBody* BtOf(physics_detail::Rec* r) {
  return r && r->object ? static_cast<btRigidBody*>(r->object.get()) : nullptr;
}
}  // namespace

Rigidbody::~Rigidbody() {
  // Only a body still registered needs removing here; with no world left there is nothing to do.
  if (registered_)
    if (auto* w = engine().findService<PhysicsWorld>()) w->impl().Remove(this);
}

void Rigidbody::OnEnable() {
  engine().service<PhysicsWorld>().impl().Add(this);
}

void Rigidbody::OnDisable() {
  if (auto* w = engine().findService<PhysicsWorld>()) w->impl().Remove(this);
}

Vec3 Rigidbody::velocity() const {
  auto* b = BtOf(rec_);
  return b ? FromBt(b->getLinearVelocity()) : Vec3{};
}

void Rigidbody::SetVelocity(Vec3 v) {
  engine().service<PhysicsWorld>().SyncTransforms();  // a body added this frame gets built
  auto* b = BtOf(rec_);
  if (!b || !v.finite() || isKinematic) return;
  b->setLinearVelocity(ToBt(v));
  // Bullet doesn't integrate a sleeping body, so without waking it the new velocity would have no
  // effect.
  b->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
  auto* b = BtOf(rec_);
  return b ? FromBt(b->getAngularVelocity()) : Vec3{};
}

void Rigidbody::AddImpulse(Vec3 impulse) {
  engine().service<PhysicsWorld>().SyncTransforms();
  auto* b = BtOf(rec_);
  if (!b || !impulse.finite() || isKinematic) return;
  // Acts through the centre of mass, so it adds no spin: 6 on a body of mass 2 adds 3 units per
  // second.
  b->applyCentralImpulse(ToBt(impulse));
  b->activate(true);
}

bool Rigidbody::isSleeping() const {
  auto* b = BtOf(rec_);
  return b && !b->isActive();
}

WH_COMPONENT(Rigidbody) {
  t.Field("isKinematic", &Rigidbody::isKinematic)
      .Field("mass", &Rigidbody::mass)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("bounciness", &Rigidbody::bounciness)
      .Field("friction", &Rigidbody::friction);
}

}  // namespace wh
