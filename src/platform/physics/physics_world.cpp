/*
 * Mirrors the scene's colliders and rigid bodies into a Bullet world, steps it, and brings
 * simulated poses, contact events and query hits back. A collider is either a Bullet object with
 * its own Rec or a child of the compound built for its rigid body; adding and removing only mark
 * that split stale, and Sync settles it before a step or a public cast. A step syncs fully,
 * simulates, writes poses back and then sends events, while casts use a cheaper Sync. Sweep, Ray
 * and Depenetrate do not sync by themselves. The touching pairs, layer table and version counters
 * are shared state.
 */
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace wh {
namespace physics_detail {

// ---- records ----

GameObject* Rec::object_owner() const {
  if (kind == Kind::Body) return body->gameObject();
  // A trigger that rides on a body has both pointers set and answers with the body's object, so
  // this test comes before the collider's.
  if (body) return body->gameObject();
  return collider->gameObject();
}

// A standalone Rec ignores the index. A body's Rec uses it as a position in members, and an index
// outside the list, such as the -1 a query passes when it has no child, falls back to the first
// member. Null comes back only when there are no members.
Collider* Rec::ColliderAt(int childIndex) const {
  if (collider) return collider;
  if (childIndex >= 0 && childIndex < int(members.size())) return members[childIndex];
  return members.empty() ? nullptr : members.front();
}

// With this callback set on the pair cache, Bullet asks it instead of comparing group and mask, so
// the 1 and -1 given in AddToWorld play no part in pairing. It is asked when a pair is found, not
// while the pair lasts, which is why a change of layer or kinematic state has to throw the old
// pairs away.
bool Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  Rec* a = RecOf(static_cast<btCollisionObject*>(p0->m_clientObject));
  Rec* b = RecOf(static_cast<btCollisionObject*>(p1->m_clientObject));
  if (!a || !b) return true;
  if (!w->LayersCollide(a->layer, b->layer)) return false;
  // Only pairs that can raise a callback or move something are worth a narrow phase: a trigger
  // meets something that moves; a simulated body meets anything.
  if (a->kind == Kind::Trigger || b->kind == Kind::Trigger) return a->moves() || b->moves();
  return a->dynamic() || b->dynamic();
}

World::World(Engine& e, PhysicsWorld& s) : engine(e), self(s) {
  // Bit y of row x says whether layers x and y meet; all ones lets everything meet until
  // IgnoreLayerCollision clears bits.
  for (unsigned& m : collide) m = 0xffffffffu;
  filter.w = this;
  world.getPairCache()->setOverlapFilterCallback(&filter);
  world.setGravity(btVector3(0, -9.81f, 0));
}

World::~World() {
  // Components normally leave before the world; whatever is left is dropped here.
  for (Collider* c : colliders) {
    // DropRec uses the Bullet world and the touching list, so it has to run in the destructor
    // body, while those members still exist.
    if (c->rec_) DropRec(c->rec_);
    c->rec_ = nullptr;
    c->body_ = nullptr;
    c->registered_ = false;
  }
  for (Rigidbody* b : bodies) {
    if (b->rec_) DropRec(b->rec_);
    b->rec_ = nullptr;
    b->registered_ = false;
  }
}

// The insert succeeds only for a key not seen before, so a fault met at every step is logged once.
// Keys join the kind of problem to an object's path, so a bad shape and a bad pose on one object
// each get their own warning.
void World::WarnOnce(const std::string& key, const std::string& message) {
  if (warned.insert(key).second) Log::Warningf("physics: {}", message);
}

// ---- registration ----

void World::Add(Collider* c) {
  // A collider is listed at most once, which Remove relies on when it erases a single entry. The
  // Bullet side is not touched here; the next Sync finds the collider its place.
  if (c->registered_) return;
  c->registered_ = true;
  colliders.push_back(c);
  ++version;
  membershipDirty = true;
}

void World::Remove(Collider* c) {
  if (!c->registered_) return;
  c->registered_ = false;
  // registered_ guarantees that the collider is in the list; erasing the end iterator for an
  // absent one would be undefined.
  colliders.erase(std::find(colliders.begin(), colliders.end(), c));
  if (c->rec_) DropRec(c->rec_);
  c->rec_ = nullptr;
  // A member has no Rec of its own, so it is taken off its body's list and the compound is marked
  // for a rebuild. Until then Bullet goes on using the old child shape, which the body's Rec owns,
  // not the collider.
  if (c->body_ && c->body_->rec_) {
    auto& m = c->body_->rec_->members;
    m.erase(std::remove(m.begin(), m.end(), c), m.end());
    c->body_->rec_->dirty = true;
  }
  c->body_ = nullptr;
  ++version;
  membershipDirty = true;
}

// The Rec exists at once so that colliders can join it, but it gets no Bullet object until
// BuildBody finds a usable shape. A fresh id for each Rec keeps the pair keys in touching from
// being confused with those of an earlier one.
void World::Add(Rigidbody* b) {
  if (b->registered_) return;
  b->registered_ = true;
  bodies.push_back(b);
  auto* r = new Rec;
  r->kind = Kind::Body;
  r->id = nextId++;
  r->body = b;
  r->kinematic = b->isKinematic;
  b->rec_ = r;
  membershipDirty = true;
}

void World::Remove(Rigidbody* b) {
  if (!b->registered_) return;
  b->registered_ = false;
  bodies.erase(std::find(bodies.begin(), bodies.end(), b));
  if (b->rec_) {
    // With body_ cleared and no Rec, the former members have no home, so the next
    // ResolveMembership either gives them to a body higher up or makes them standalone.
    for (Collider* c : b->rec_->members) c->body_ = nullptr;
    DropRec(b->rec_);
  }
  b->rec_ = nullptr;
  // Triggers that moved with it are rebuilt as plain ones.
  for (Collider* c : colliders)
    if (c->rec_ && c->rec_->body == b) c->rec_->body = nullptr;
  membershipDirty = true;
}

// Bullet keeps raw pointers to the object, so it leaves the world before the Rec that owns it is
// freed. The Rec's touches are forgotten too, so a later step sends no OnTriggerExit for them. The
// caller must null its own rec_ afterwards.
void World::DropRec(Rec* r) {
  RemoveFromWorld(*r);
  std::erase_if(touching,
                [&](const auto& t) { return t.first.first == r->id || t.first.second == r->id; });
  delete r;
}

void World::AddToWorld(Rec& r) {
  // A Rec that is already in, or has no object or shape yet, is passed over quietly, so callers
  // need no check of their own.
  if (r.inWorld || !r.object || !r.shape) return;
  if (r.kind == Kind::Body)
    world.addRigidBody(static_cast<btRigidBody*>(r.object.get()), 1, -1);
  else
    world.addCollisionObject(r.object.get(), 1, -1);
  r.inWorld = true;
  if (r.kind == Kind::Static) ++staticVersion;
}

void World::RemoveFromWorld(Rec& r) {
  if (!r.inWorld) return;
  if (r.kind == Kind::Body)
    world.removeRigidBody(static_cast<btRigidBody*>(r.object.get()));
  else
    world.removeCollisionObject(r.object.get());
  r.inWorld = false;
  if (r.kind == Kind::Static) ++staticVersion;
}

// The nearest registered rigid body on the object or a parent. Triggers and the character
// capsule keep objects of their own (`anyKind` asks which body a trigger moves with).
Rigidbody* World::BodyFor(Collider* c, bool anyKind) {
  if (!anyKind && (c->isTrigger || dynamic_cast<CharacterController*>(c))) return nullptr;
  // The search ends at the first rigid body met, registered or not: an unregistered one gives null
  // and hides any body higher up.
  for (GameObject* o = c->gameObject(); o; o = o->parent())
    if (auto* b = o->GetComponent<Rigidbody>()) return b->registered_ ? b : nullptr;
  return nullptr;
}

// Gives each collider exactly one home, either a place in a body's member list or a Rec of its
// own. The body left and the body joined are both marked dirty, so SyncBody rebuilds their
// compounds.
void World::ResolveMembership() {
  membershipDirty = false;
  for (Collider* c : colliders) {
    Rigidbody* want = BodyFor(c, false);
    // Nothing to do when the owner is unchanged and the collider has a home. With no body wanted,
    // no body_ and no Rec, as after its body was removed, it has to go on to MakeStandalone.
    if (want == c->body_ && (want || c->rec_)) continue;
    if (c->body_ && c->body_->rec_) {
      auto& m = c->body_->rec_->members;
      m.erase(std::remove(m.begin(), m.end(), c), m.end());
      c->body_->rec_->dirty = true;
    }
    c->body_ = want;
    if (want) {
      if (c->rec_) DropRec(c->rec_);
      c->rec_ = nullptr;
      want->rec_->members.push_back(c);
      want->rec_->dirty = true;
    } else if (!c->rec_) {
      MakeStandalone(c);
    }
  }
  // A trigger stays a separate object even under a body; its Rec only notes which body it moves
  // with. This is redone for all triggers because a body may have come or gone above them.
  for (Collider* c : colliders)
    if (c->rec_ && c->rec_->kind == Kind::Trigger) c->rec_->body = BodyFor(c, true);
  // Members keep the order colliders came in, so child indices are stable.
  for (Rigidbody* b : bodies) {
    // Each comparison searches the whole collider list, which is slow for bodies with many
    // members, but this runs only after membership was marked dirty.
    auto& m = b->rec_->members;
    std::stable_sort(m.begin(), m.end(), [&](Collider* x, Collider* y) {
      return std::find(colliders.begin(), colliders.end(), x) <
             std::find(colliders.begin(), colliders.end(), y);
    });
  }
}

void World::MakeStandalone(Collider* c) {
  auto* r = new Rec;
  r->id = nextId++;
  r->collider = c;
  bool controller = dynamic_cast<CharacterController*>(c) != nullptr;
  r->kind = controller ? Kind::Controller : c->isTrigger ? Kind::Trigger : Kind::Static;
  r->object = std::make_unique<btCollisionObject>();
  // This pointer leads from a Bullet object back to its Rec, so it is set before SyncStandalone
  // puts the object into the world, where the pair filter may ask for it.
  r->object->setUserPointer(r);
  int flags = r->object->getCollisionFlags();
  if (r->kind == Kind::Static) flags |= btCollisionObject::CF_STATIC_OBJECT;
  // Bullet still finds contacts for such an object, which is how Contacts sees triggers, but the
  // solver does not push anything apart.
  if (c->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (controller) {
    // Kinematic tells Bullet that the capsule is moved from outside the solver, and disabling
    // deactivation keeps it from falling asleep.
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    r->object->setActivationState(DISABLE_DEACTIVATION);
  }
  r->object->setCollisionFlags(flags);
  r->key = Vec4{-1, -1, -1, -1};
  c->rec_ = r;
  SyncStandalone(c);
}

// ---- transforms in ----

static Kind StandaloneKind(const Rec& r, const Collider& c) {
  return r.kind == Kind::Controller ? Kind::Controller : c.isTrigger ? Kind::Trigger : Kind::Static;
}

// A cheap test that spares the pose and shape work in SyncStandalone. A Rec with no shape, or one
// that is not in the world, counts as changed, so an earlier failure is tried again.
bool World::StandaloneChanged(Collider* c) const {
  const Rec& r = *c->rec_;
  const GameObject* go = c->gameObject();
  return r.poseVersion != go->transform.version() || !r.inWorld || !r.shape ||
         go->layer != r.layer || !(c->ShapeKey() == r.key) || StandaloneKind(r, *c) != r.kind;
}

void World::SyncStandalone(Collider* c) {
  Rec& r = *c->rec_;
  // Another kind needs other flags and perhaps another owner, so the Rec is dropped instead of
  // patched. Sync then sees membershipDirty and runs ResolveMembership a second time, which makes
  // a new Rec or hands the collider to a body.
  if (StandaloneKind(r, *c) != r.kind) {  // isTrigger switched at run time
    DropRec(c->rec_);
    c->rec_ = nullptr;
    membershipDirty = true;
    return;
  }
  GameObject* go = c->gameObject();
  r.poseVersion = go->transform.version();
  Vec3 scale = go->transform.lossyScale();
  Vec4 key = c->ShapeKey();
  bool reshape = !(key == r.key) || !(scale == r.scale) || !r.shape;
  if (reshape) {
    // The object leaves the world before its shape is freed, because Bullet's pairs and contacts
    // were made with the old shape. AddToWorld puts it back further down and its pairs start
    // afresh.
    RemoveFromWorld(r);
    r.object->setCollisionShape(nullptr);
    r.shape.reset();
    r.meshes.clear();
    r.shape.reset(c->MakeShape(scale, r.meshes));
    r.key = key;
    r.scale = scale;
    if (!r.shape) {
      WarnOnce(fmt::format("shape:{}", go->Path()),
               fmt::format("collider on '{}' has no usable shape", go->Path()));
      return;
    }
    r.object->setCollisionShape(r.shape.get());
  }
  Vec3 p;
  Quat q;
  c->ShapePose(p, q);
  int layer = go->layer;
  bool moved = !(p == r.pos) || !(q == r.rot) || reshape;
  // A change that also puts the object into the world raises the number again in AddToWorld.
  // Compare it for equality only; it does not count changes.
  if ((moved || layer != r.layer) && r.kind == Kind::Static) ++staticVersion;
  if (moved) {
    // A bad position never reaches Bullet, where it would give a broken bounding box. An object
    // that is in the world stays at its last pose; one just reshaped stays out of the world until
    // its position is finite.
    if (!p.finite()) {
      WarnOnce(fmt::format("pose:{}", go->Path()),
               fmt::format("'{}' has a position that is not a number", go->Path()));
      return;
    }
    r.pos = p;
    r.rot = q;
    r.object->setWorldTransform(ToBt(p, q));
  }
  if (!r.inWorld) {
    r.layer = layer;
    AddToWorld(r);
  } else {
    if (moved) world.updateSingleAabb(r.object.get());
    if (layer != r.layer) {
      // The filter is not asked again about a pair that already exists, so pairs made under the
      // old layer are removed.
      r.layer = layer;
      world.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
          r.object->getBroadphaseHandle(), &dispatcher);
    }
  }
}

void World::ApplyBodySettings(Rec& r) {
  Rigidbody* b = r.body;
  auto* rb = static_cast<btRigidBody*>(r.object.get());
  btVector3 inertia(0, 0, 0);
  // Mass zero is how Bullet marks a body that forces cannot move. A simulated body therefore gets
  // at least 0.0001, so that a mass of 0 on the component does not freeze it.
  float mass = b->isKinematic ? 0.f : std::max(b->mass, 1e-4f);
  if (mass > 0) r.shape->calculateLocalInertia(mass, inertia);
  rb->setMassProps(mass, inertia);
  rb->updateInertiaTensor();
  // Read after setMassProps, which sets or clears the static flag by the mass; flags read earlier
  // would write the stale one back.
  int flags = rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (b->isKinematic) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb->setActivationState(DISABLE_DEACTIVATION);
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
  } else {
    // The forced call is needed to leave DISABLE_DEACTIVATION, which a kinematic spell sets and
    // the plain setter will not replace. Without it the body could never sleep again.
    rb->forceActivationState(ACTIVE_TAG);
    rb->setDeactivationTime(0);
  }
  rb->setCollisionFlags(flags);
  rb->setDamping(std::max(b->drag, 0.f), std::clamp(b->angularDrag, 0.f, 1.f));
  rb->setRestitution(std::clamp(b->bounciness, 0.f, 1.f));
  rb->setFriction(std::max(b->friction, 0.f));
  if (b->useGravity)
    rb->setGravity(world.getGravity());
  else
    rb->setGravity(btVector3(0, 0, 0));
  r.kinematic = b->isKinematic;
}

// Rebuilds the compound from the present members. Scale goes into the child shapes and offsets, so
// the body's Bullet transform holds only position and rotation. The Bullet object itself is kept
// over a rebuild, and with it a simulated body's velocity.
void World::BuildBody(Rigidbody* b) {
  Rec& r = *b->rec_;
  RemoveFromWorld(r);
  r.dirty = false;
  r.shape.reset();
  r.children.clear();
  r.meshes.clear();
  r.memberPoses.clear();
  auto compound = std::make_unique<btCompoundShape>(false);
  Transform& bt = b->transform();
  Vec3 bp = bt.position();
  Quat bqInv = bt.rotation().inverse();
  std::vector<Collider*> kept;
  for (Collider* c : r.members) {
    Vec3 p;
    Quat q;
    c->ShapePose(p, q);
    // World offset turned into the body's own axes: for an unrotated body at (2, 0, 0), a shape at
    // (3, 1, 0) gets (1, 1, 0).
    Vec3 lp = bqInv * (p - bp);
    Quat lq = (bqInv * q).normalized();
    std::unique_ptr<btCollisionShape> s(c->MakeShape(c->transform().lossyScale(), r.meshes));
    // Recorded even when the shape is left out below, so that entry i here always belongs to
    // member i when SyncBody compares them.
    r.memberPoses.emplace_back(lp, lq);
    if (!s) continue;
    if (s->isConcave() && !b->isKinematic) {
      WarnOnce(fmt::format("concave:{}", b->gameObject()->Path()),
               fmt::format("a mesh collider cannot move with the simulated body on '{}'; it is "
                           "left out",
                           b->gameObject()->Path()));
      continue;
    }
    compound->addChildShape(ToBt(lp, lq), s.get());
    r.children.push_back(std::move(s));
  }
  if (r.children.empty()) {
    r.shape.reset();
    return;  // a body without colliders takes no part
  }
  r.shape = std::move(compound);
  if (!r.object) {
    // The mass of 1 is a placeholder that ApplyBodySettings replaces below. The written pose is
    // recorded along with the first placement, so SyncBody does not take it for a move by game
    // code.
    btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, r.shape.get());
    r.object = std::make_unique<btRigidBody>(info);
    r.object->setUserPointer(&r);
    r.writtenPos = bp;
    r.writtenRot = bt.rotation();
    r.object->setWorldTransform(ToBt(bp, bt.rotation()));
  } else {
    r.object->setCollisionShape(r.shape.get());
  }
  r.layer = b->gameObject()->layer;
  ApplyBodySettings(r);
  AddToWorld(r);
}

void World::SyncBody(Rigidbody* b, bool full) {
  Rec& r = *b->rec_;
  // Looking for moved members costs a pose for each one, so it is done only in the full Sync of a
  // step. A cheap Sync rebuilds only bodies already marked dirty.
  if (full && !r.dirty) {
    // A member's shape or place on the body changed: rebuild the compound.
    Transform& bt = b->transform();
    Vec3 bp = bt.position();
    Quat bqInv = bt.rotation().inverse();
    for (size_t i = 0; i < r.members.size() && !r.dirty; ++i) {
      Collider* c = r.members[i];
      Vec3 p;
      Quat q;
      c->ShapePose(p, q);
      Vec3 lp = bqInv * (p - bp);
      // The distance is squared, so 1e-8 stands for 0.0001 units. That absorbs the rounding of
      // taking the offset back into body space while the body itself moves about.
      if (i >= r.memberPoses.size() || (lp - r.memberPoses[i].first).sqrMagnitude() > 1e-8f)
        r.dirty = true;
    }
  }
  if (r.dirty) BuildBody(b);
  if (!r.inWorld) return;
  auto* rb = static_cast<btRigidBody*>(r.object.get());
  // Leaving and entering again makes Bullet file the body anew as moving or not, and has the pair
  // filter, whose answer depends on it, asked afresh.
  if (b->isKinematic != r.kinematic) {
    RemoveFromWorld(r);
    ApplyBodySettings(r);
    AddToWorld(r);
  }
  int layer = b->gameObject()->layer;
  if (layer != r.layer) {
    r.layer = layer;
    world.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(rb->getBroadphaseHandle(),
                                                                          &dispatcher);
  }
  Transform& t = b->transform();
  Vec3 p = t.position();
  Quat q = t.rotation();
  if (!p.finite()) {
    WarnOnce(fmt::format("pose:{}", b->gameObject()->Path()),
             fmt::format("'{}' has a position that is not a number", b->gameObject()->Path()));
    return;
  }
  // A kinematic body follows its transform at each call and leaves writtenPos alone. If it was
  // moved before it turns simulated, the comparison below differs once and places it where its
  // transform is.
  if (r.kinematic) {
    rb->setWorldTransform(ToBt(p, q));
    world.updateSingleAabb(rb);
  } else if (!(p == r.writtenPos) || !(q == r.writtenRot)) {
    // Game code moved a simulated body: it is put there, keeping its velocity.
    rb->setWorldTransform(ToBt(p, q));
    rb->activate(true);
    world.updateSingleAabb(rb);
    r.writtenPos = p;
    r.writtenRot = q;
  }
}

void World::Sync(bool full) {
  // Casts come through here each time, so when no transform has changed since the last Sync and
  // membership is settled they pay for little more than a comparison.
  if (!full && !membershipDirty && syncedChanges == Transform::changes()) return;
  if (membershipDirty) ResolveMembership();
  // Most colliders never move: those whose transform and shape are as last synced are skipped
  // before any pose is worked out.
  for (size_t i = 0; i < colliders.size(); ++i) {
    Collider* c = colliders[i];
    if (!c->rec_ && !c->body_)
      MakeStandalone(c);
    else if (c->rec_ && StandaloneChanged(c))
      SyncStandalone(c);
  }
  if (membershipDirty) ResolveMembership();  // a collider switched isTrigger
  // Bodies come last because ResolveMembership may just have changed their member lists and marked
  // them dirty.
  for (Rigidbody* b : bodies) SyncBody(b, full);
  syncedChanges = Transform::changes();
}

// ---- stepping ----

Vec3 World::VelocityOf(const Rec& r) const {
  // By the time Contacts runs, the solver has already changed a simulated body's velocity, so the
  // one saved before the step is used. Kinematic bodies and static colliders count as standing
  // still.
  if (r.kind == Kind::Controller) return static_cast<CharacterController*>(r.collider)->velocity();
  if (r.dynamic()) return r.preVelocity;
  return {};
}

void World::Step(float dt) {
  Sync(true);
  for (Rigidbody* b : bodies)
    if (b->rec_->inWorld && b->rec_->dynamic())
      b->rec_->preVelocity =
          FromBt(static_cast<btRigidBody*>(b->rec_->object.get())->getLinearVelocity());
  // With zero substeps Bullet advances by exactly dt in one go and keeps no leftover time of its
  // own.
  world.stepSimulation(dt, 0);
  // Simulated poses back to the transforms.
  for (Rigidbody* b : bodies) {
    Rec& r = *b->rec_;
    // A sleeping body has not moved, so its transform is left untouched and its change counter
    // does not rise.
    if (!r.inWorld || !r.dynamic() || !r.object->isActive()) continue;
    const btTransform& tr = r.object->getWorldTransform();
    Vec3 p = FromBt(tr.getOrigin());
    Quat q = FromBt(tr.getRotation()).normalized();
    if (!p.finite()) {
      WarnOnce(fmt::format("blowup:{}", b->gameObject()->Path()),
               fmt::format("body on '{}' left the world; it is stopped", b->gameObject()->Path()));
      // The body returns to the last pose recorded as shared with its transform; the transform
      // itself never receives the bad one.
      static_cast<btRigidBody*>(r.object.get())->setLinearVelocity(btVector3(0, 0, 0));
      r.object->setWorldTransform(ToBt(r.writtenPos, r.writtenRot));
      continue;
    }
    b->transform().SetPositionAndRotation(p, q);
    // Read back instead of copying p and q, because the transform may round what it stores.
    // SyncBody compares exactly, and a difference in the last bit would look like a move by game
    // code.
    r.writtenPos = b->transform().position();
    r.writtenRot = b->transform().rotation();
  }
  // The pose writes above are marked as seen before Contacts runs, so anything a callback moves
  // still counts as a new change for the next Sync.
  syncedChanges = Transform::changes();
  Contacts();
}

namespace {
// Events are gathered first and sent after the manifolds have been walked, since a callback may
// destroy colliders or change the world. The Refs show at delivery whether both sides still exist.
struct Event {
  enum Type { TriggerEnter, TriggerExit, CollisionEnter } type;
  Ref<Collider> self, other;
  Collision collision;  // for CollisionEnter, as seen by `self`
};

GameObject* BodyObjectOf(Collider* c) {
  Rigidbody* b = c->attachedRigidbody();
  return b ? b->gameObject() : c->gameObject();
}
}  // namespace

// A binary search over the last step's pairs. It depends on the list being sorted, which Contacts
// ensures by inserting in key order and DropRec preserves when it erases.
bool World::Touching(const TouchKey& key) const {
  auto it = std::lower_bound(touching.begin(), touching.end(), key,
                             [](const auto& t, const TouchKey& k) { return t.first < k; });
  return it != touching.end() && it->first == key;
}

void World::Contacts() {
  // The two lists trade places at each step, so their buffers are used again.
  std::vector<std::pair<TouchKey, Touch>>& now = touchingNext;
  now.clear();
  std::vector<Event> events;
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int pts = m->getNumContacts();
    if (pts == 0) continue;
    Rec* a = RecOf(m->getBody0());
    Rec* b = RecOf(m->getBody1());
    if (!a || !b) continue;
    bool trigger = a->kind == Kind::Trigger || b->kind == Kind::Trigger;
    int best = 0;
    for (int k = 1; k < pts; ++k)
      if (m->getContactPoint(k).getDistance() < m->getContactPoint(best).getDistance()) best = k;
    const btManifoldPoint& cp = m->getContactPoint(best);
    // A trigger needs real contact, while solid objects count as touching up to 0.01 apart. A gap
    // of 0.005 is therefore a collision but not a trigger touch.
    if (cp.getDistance() > (trigger ? 0.f : 0.01f)) continue;
    // The lower id goes first, so a pair has one key whichever way round Bullet stores it. When
    // swapped is true the manifold's body 0 is b, and the child indices, point and normal are read
    // crosswise.
    if (a->id > b->id) std::swap(a, b);
    bool swapped = RecOf(m->getBody0()) != a;
    Collider* ca = a->ColliderAt(swapped ? cp.m_index1 : cp.m_index0);
    Collider* cb = b->ColliderAt(swapped ? cp.m_index0 : cp.m_index1);
    if (!ca || !cb) continue;
    auto key = std::make_pair(a->id, b->id);
    // Kept sorted, one touch a pair (the last manifold's): a handful of pairs, no sort's buffer.
    auto at = std::lower_bound(now.begin(), now.end(), key,
                               [](const auto& t, const TouchKey& k) { return t.first < k; });
    Touch touch{Ref<Collider>(ca), Ref<Collider>(cb), trigger};
    if (at != now.end() && at->first == key)
      at->second = std::move(touch);
    else
      now.insert(at, {key, std::move(touch)});
    // A pair known from the last step has been announced already; its entry in now keeps it from
    // being announced again at the next one.
    if (Touching(key)) continue;
    if (trigger) {
      events.push_back({Event::TriggerEnter, ca, cb, {}});
      events.push_back({Event::TriggerEnter, cb, ca, {}});
    } else {
      // Normal on B points from B to A; swapped manifolds flip it.
      Vec3 nB = FromBt(cp.m_normalWorldOnB) * (swapped ? -1.f : 1.f);
      Vec3 point = FromBt(swapped ? cp.getPositionWorldOnA() : cp.getPositionWorldOnB());
      // Each side gets the other's velocity relative to its own. If A falls at (0, -5, 0) onto a
      // still B, A is told (0, 5, 0) and B is told (0, -5, 0), and each normal points towards the
      // side that hears it.
      Vec3 va = VelocityOf(*a), vb = VelocityOf(*b);
      Collision ofA{cb, BodyObjectOf(cb), cb->attachedRigidbody(), vb - va, point, nB};
      Collision ofB{ca, BodyObjectOf(ca), ca->attachedRigidbody(), va - vb, point, -nB};
      events.push_back({Event::CollisionEnter, ca, cb, ofA});
      events.push_back({Event::CollisionEnter, cb, ca, ofB});
    }
  }
  auto inNow = [&](const TouchKey& key) {
    return std::binary_search(now.begin(), now.end(), std::pair<TouchKey, Touch>{key, {}},
                              [](const auto& x, const auto& y) { return x.first < y.first; });
  };
  // Only trigger pairs report an end; solid pairs simply drop out of the list. A pair with a
  // destroyed collider fails the Ref test and sends nothing.
  for (auto& [key, t] : touching)
    if (t.trigger && !inNow(key) && t.a && t.b) {
      events.push_back({Event::TriggerExit, t.a, t.b, {}});
      events.push_back({Event::TriggerExit, t.b, t.a, {}});
    }
  // Swapped before the callbacks run, so that when one of them removes a collider, DropRec cleans
  // the list the next step compares against.
  touching.swap(now);

  // Each side's object hears it, and the body's object too when that is another one.
  for (Event& e : events) {
    Collider* self = e.self.get();
    if (!self || !e.other) continue;
    GameObject* objs[2] = {self->gameObject(), BodyObjectOf(self)};
    for (int k = 0; k < 2; ++k) {
      GameObject* o = objs[k];
      if (!o || (k == 1 && o == objs[0]) || !o->activeInHierarchy()) continue;
      // Copied as Refs because a callback may add, remove or destroy components during the walk.
      // The component and the other collider are both fetched again before each call for the same
      // reason.
      std::vector<Ref<Component>> comps;
      for (auto& c : o->components()) comps.emplace_back(c.get());
      for (auto& rc : comps) {
        Component* c = rc.get();
        Collider* other = e.other.get();
        if (!c || !other) continue;
        switch (e.type) {
          case Event::TriggerEnter:
            engine.Guard(c, "OnTriggerEnter", [&] { c->OnTriggerEnter(*other); });
            break;
          case Event::TriggerExit:
            engine.Guard(c, "OnTriggerExit", [&] { c->OnTriggerExit(*other); });
            break;
          case Event::CollisionEnter:
            engine.Guard(c, "OnCollisionEnter", [&] { c->OnCollisionEnter(e.collision); });
            break;
        }
      }
    }
  }
}

// ---- queries ----

namespace {
bool QueryAccepts(const Rec* r, LayerMask mask, bool hitTriggers) {
  if (!r) return false;
  if (r->kind == Kind::Trigger && !hitTriggers) return false;
  // The object's layer as it is now: layers change without moving anything.
  return mask.Contains(r->collider ? r->collider->gameObject()->layer
                                   : r->body->gameObject()->layer);
}

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& a, const btVector3& b, LayerMask m, bool t)
      : ClosestRayResultCallback(a, b), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return QueryAccepts(RecOf(static_cast<btCollisionObject*>(p->m_clientObject)), mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // A ray that starts inside a shape does not hit it.
    if (r.m_hitFraction <= 0) return m_closestHitFraction;
    // Bullet marks a compound's child with shape part -1 and puts its index in the triangle field.
    // In a mesh hit that field is a triangle number, which must not be taken for a child.
    child = r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart < 0
                ? r.m_localShapeInfo->m_triangleIndex
                : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
  LayerMask mask;
  bool triggers;
  int child = -1;
};

// Counts what a ray meets over its whole length, nearest or not. A mesh's triangles come one by
// one: two hits on one object within 2 cm (a ray through the edge two triangles share) are one.
struct CrossingCallback : btCollisionWorld::RayResultCallback {
  // Hits are given as fractions of the ray, so the 2 cm are divided by its length. On a 10-unit
  // ray sameHit is 0.002: hits at 0.500 and 0.501 on one object count once, and another at 0.510
  // counts again. The length must be above zero, which ValidCast ensures.
  CrossingCallback(LayerMask m, bool t, float length)
      : mask(m), triggers(t), sameHit(0.02f / length) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return QueryAccepts(RecOf(static_cast<btCollisionObject*>(p->m_clientObject)), mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
    float f = float(r.m_hitFraction);
    if (f <= 0) return m_closestHitFraction;  // a shape the ray starts in
    if (r.m_collisionObject != m_collisionObject || std::fabs(f - last) > sameHit) ++count;
    m_collisionObject = r.m_collisionObject;
    last = f;
    return m_closestHitFraction;  // the whole length, always
  }
  LayerMask mask;
  bool triggers;
  float sameHit;
  float last = -1;
  int count = 0;
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btVector3& a, const btVector3& b, Vec3 d)
      : ClosestConvexResultCallback(a, b), dir(d) {}
  std::function<bool(const Rec*)> accept;
  Vec3 dir;
  // The y of a unit normal is never below -1, so -2 lets every surface through; Sweep sets its own
  // limit.
  float minUp = -2.f;
  bool skipStartOverlap = true;  // queries skip shapes they start in; the capsule is stopped
  int child = -1;
  bool needsCollision(btBroadphaseProxy* p) const override {
    return accept(RecOf(static_cast<btCollisionObject*>(p->m_clientObject)));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    Vec3 n =
        normalInWorld
            ? FromBt(r.m_hitNormalLocal)
            : FromBt(r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal);
    // Already touching or moving away: not in the way. Shapes overlapped at the start are
    // skipped the same way.
    if ((skipStartOverlap && r.m_hitFraction <= 0) || Dot(n, dir) > -1e-4f || n.y < minUp)
      return m_closestHitFraction;
    child = r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart < 0
                ? r.m_localShapeInfo->m_triangleIndex
                : -1;
    // The base class's version is not called, so the fields that hasHit and the callers read are
    // filled here. The returned fraction shortens the sweep, which leaves only nearer hits to be
    // reported.
    m_closestHitFraction = r.m_hitFraction;
    m_hitCollisionObject = r.m_hitCollisionObject;
    m_hitNormalWorld = ToBt(n);
    m_hitPointWorld = r.m_hitPointLocal;
    return r.m_hitFraction;
  }
};

// Refuses casts that cannot be made and trims the length through the reference, because callers
// use it both for the end point and to turn a fraction back into a distance. An infinite length
// passes the NaN test and becomes 100000, so a hit at fraction 0.25 is reported at 25000.
bool ValidCast(World& w, Vec3 origin, Vec3 dir, float& length, const char* what) {
  if (!origin.finite() || !dir.finite() || std::isnan(length)) {
    w.WarnOnce(fmt::format("nan:{}", what),
               fmt::format("{} with a value that is not a number", what));
    return false;
  }
  if (dir.sqrMagnitude() < 1e-12f || length <= 0) return false;  // nothing to travel
  length = std::min(length, 1e5f);
  return true;
}

void FillHit(RaycastHit* hit, Rec* r, int child, Vec3 point, Vec3 normal, float distance) {
  if (!hit) return;
  Collider* c = r->ColliderAt(child);
  hit->collider = c;
  hit->rigidbody = c ? c->attachedRigidbody() : nullptr;
  // The collider is the part that was hit, while this is the object that owns the Rec, so for a
  // body made of several objects the two may differ.
  hit->gameObject = r->object_owner();
  hit->point = point;
  hit->normal = normal;
  hit->distance = distance;
}
}  // namespace

// The direction must have unit length, since the distance is the hit fraction times length. With
// skipStartOverlap off, an obstacle overlapped at the start stops the sweep at distance 0, but
// only if the motion goes into it; moving out is free.
SweepHit World::Sweep(const btConvexShape& shape, Vec3 from, Vec3 dir, float length,
                      const Rec* self, int layer, float minUpNormal) {
  SweepHit out;
  if (length <= 0) return out;
  Vec3 to = from + dir * length;
  SweepCallback cb(ToBt(from), ToBt(to), dir);
  cb.minUp = minUpNormal;
  cb.skipStartOverlap = false;
  // One captured reference fits std::function's inline buffer: a sweep (the character's every
  // move) allocates nothing.
  const struct {
    const World* world;
    const Rec* self;
    int layer;
  } q{this, self, layer};
  cb.accept = [&q](const Rec* r) { return q.world->Blocks(r, q.self, q.layer); };
  world.convexSweepTest(&shape, ToBt(from, Quat{}), ToBt(to, Quat{}), cb, 0);
  if (!cb.hasHit()) return out;
  out.hit = true;
  out.distance = float(cb.m_closestHitFraction) * length;
  out.normal = FromBt(cb.m_hitNormalWorld).normalized();
  out.point = FromBt(cb.m_hitPointWorld);
  out.rec = RecOf(cb.m_hitCollisionObject);
  return out;
}

SweepHit World::Ray(Vec3 from, Vec3 dir, float length, const Rec* self, int layer) {
  SweepHit out;
  struct Cb : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    const Rec* self;
    const World* w;
    int layer;
    bool needsCollision(btBroadphaseProxy* p) const override {
      const Rec* r = RecOf(static_cast<btCollisionObject*>(p->m_clientObject));
      return w->Blocks(r, self, layer);
    }
  } cb(ToBt(from), ToBt(from + dir * length));
  cb.self = self;
  cb.w = this;
  cb.layer = layer;
  world.rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
  if (!cb.hasHit()) return out;
  out.hit = true;
  out.distance = float(cb.m_closestHitFraction) * length;
  out.normal = FromBt(cb.m_hitNormalWorld).normalized();
  out.point = FromBt(cb.m_hitPointWorld);
  out.rec = RecOf(cb.m_collisionObject);
  return out;
}

// Every overlap is met along its contact normal by its depth. Pushes are added so that each
// contact is just cleared (two coplanar pieces of one wall count once, a corner gets both), a
// normal pointing down is laid flat (a ceiling never drives the capsule into the floor), and a
// push that would carry the capsule's centre through a surface is not made (a thin wall is left
// on the side the capsule is on; it can still walk away from an overlap that is left).
Vec3 World::Depenetrate(const btConvexShape& shape, Vec3 pos, const Rec* self, int layer) {
  btCollisionObject probe;
  probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
  struct Contact {
    Vec3 normal;  // out of the obstacle, towards the capsule
    float depth;
  };
  struct Cb : btCollisionWorld::ContactResultCallback {
    const Rec* self;
    const World* w;
    int layer;
    const btCollisionObject* probe;
    std::vector<Contact> contacts;
    bool needsCollision(btBroadphaseProxy* p) const override {
      const Rec* r = RecOf(static_cast<btCollisionObject*>(p->m_clientObject));
      return w->Blocks(r, self, layer);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      float d = float(cp.getDistance());
      // Overlaps below 0.0001 are ignored, so the rounds below can end once the shape is merely
      // touching.
      if (!(d < -1e-4f)) return 0;
      // The normal lies on the second object and points at the first.
      Vec3 n = FromBt(cp.m_normalWorldOnB);
      // The probe may arrive as either object, so the normal is turned where needed to point
      // towards it.
      if (w0->getCollisionObject() != probe) n = -n;
      if (n.finite() && n.sqrMagnitude() > 0.5f) contacts.push_back({n.normalized(), -d});
      return 0;
    }
  } cb;
  cb.self = self;
  cb.w = this;
  cb.layer = layer;
  cb.probe = &probe;
  // Leaving one obstacle can push into another, so contacts are measured again after each move.
  // Four rounds bound the cost, and some overlap may remain after them.
  for (int i = 0; i < 4; ++i) {
    probe.setWorldTransform(ToBt(pos, Quat{}));
    cb.contacts.clear();
    world.contactTest(&probe, cb);
    if (cb.contacts.empty()) break;
    // Deepest first, so that the order Bullet reports them in does not matter.
    std::stable_sort(cb.contacts.begin(), cb.contacts.end(),
                     [](const Contact& a, const Contact& b) { return a.depth > b.depth; });
    std::vector<Contact> use;
    for (Contact c : cb.contacts) {
      if (c.normal.y < 0) {
        Vec3 flat{c.normal.x, 0, c.normal.z};
        float len = flat.magnitude();
        if (len < 0.3f) continue;  // a ceiling: nothing sideways to gain
        c.normal = flat / len;
        // A flattened normal needs a longer push to clear the same depth. With normal (0.6, -0.8,
        // 0) and depth 0.06, len is 0.6 and the push is 0.1 along x, which is again 0.06 along the
        // old normal.
        c.depth /= len;
      }
      use.push_back(c);
    }
    bool moved = false;
    // Each pass either leaves the loop or drops at least one contact, so it always ends.
    while (!use.empty()) {
      Vec3 push;
      for (const Contact& c : use) {
        // Only what the push so far does not cover is added. Two contacts facing x with depths 0.1
        // and 0.06 give 0.1, not 0.16; one of 0.1 on x and one of 0.05 on z give both.
        float need = c.depth - Dot(push, c.normal);
        if (need > 0) push += c.normal * need;
      }
      float len = push.magnitude();
      if (len < 1e-6f) break;
      SweepHit across = Ray(pos, push / len, len, self, layer);
      if (!across.hit) {
        pos += push;
        moved = true;
        break;
      }
      // A contact that pushes towards the face just met (a shelf against a wall, the capsule
      // under both) is the one to give up; with none to blame the capsule stays.
      size_t before = use.size();
      std::erase_if(use, [&](const Contact& c) { return Dot(c.normal, across.normal) < -1e-3f; });
      if (use.size() == before) break;
    }
    if (!moved) break;
  }
  return pos;
}

}  // namespace physics_detail

using physics_detail::FromBt;
using physics_detail::ToBt;

// ---- the service ----

PhysicsWorld::PhysicsWorld(Engine& e) : impl_(std::make_unique<physics_detail::World>(e, *this)) {}
// Defaulted here, where World is a complete type, as the unique_ptr needs in order to delete it.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::OnFixedStep(float dt) {
  impl_->Step(dt);
}

Vec3 PhysicsWorld::gravity() const {
  return FromBt(impl_->world.getGravity());
}

void PhysicsWorld::SetGravity(Vec3 g) {
  impl_->SetGravity(g);
}

namespace physics_detail {
void World::SetGravity(Vec3 g) {
  // A gravity with a NaN or infinite part is ignored and the old one stays in force.
  if (!g.finite()) return;
  world.setGravity(ToBt(g));
  for (Rigidbody* b : bodies)
    if (b->rec_ && b->rec_->object && b->useGravity)
      static_cast<btRigidBody*>(b->rec_->object.get())->setGravity(ToBt(g));
}
}  // namespace physics_detail

// Both rows are changed, so the order of the two layers never matters: ignoring 2 and 4 clears bit
// 4 of row 2 and bit 2 of row 4. Layers outside 0 to 31 have no row or bit and are ignored.
void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || b < 0 || a > 31 || b > 31) return;
  auto set = [&](int x, int y) {
    if (ignore)
      impl_->collide[x] &= ~(1u << y);
    else
      impl_->collide[x] |= 1u << y;
  };
  set(a, b);
  set(b, a);
  // Pairs found under the old rule are dropped and found again under the new one.
  auto* cache = impl_->world.getBroadphase()->getOverlappingPairCache();
  auto& objects = impl_->world.getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i)
    if (objects[i]->getBroadphaseHandle())
      cache->cleanProxyFromPairs(objects[i]->getBroadphaseHandle(), &impl_->dispatcher);
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  return impl_->LayersCollide(a, b);
}

void PhysicsWorld::SyncTransforms() {
  impl_->Sync(false);
}

const std::vector<Collider*>& PhysicsWorld::colliders() const {
  return impl_->colliders;
}
// Rises with each collider added or removed, not when one moves.
unsigned long long PhysicsWorld::version() const {
  return impl_->version;
}
// Rises when a static collider enters, leaves, moves, reshapes or changes layer. Bodies, triggers
// and controllers do not affect it, so data worked out from static geometry can be kept while it
// stays the same.
unsigned long long PhysicsWorld::staticVersion() const {
  return impl_->staticVersion;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance,
                           LayerMask mask, QueryTriggers triggers) {
  auto& w = *impl_;
  if (!physics_detail::ValidCast(w, origin, direction, maxDistance, "ray")) return false;
  // Checked first, synced second: a refused cast costs no Sync, and an accepted one sees
  // transforms moved since the last step.
  w.Sync(false);
  Vec3 dir = direction.normalized();
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
  bool hitTriggers = triggers == QueryTriggers::UseGlobal ? queriesHitTriggers
                                                          : triggers == QueryTriggers::Collide;
  physics_detail::RayCallback cb(from, to, mask, hitTriggers);
  // Mesh triangles that face away from the ray are passed over, so a ray from behind a one-sided
  // mesh goes through it.
  cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
  w.world.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  physics_detail::FillHit(hit, physics_detail::RecOf(cb.m_collisionObject), cb.child,
                          FromBt(cb.m_hitPointWorld), FromBt(cb.m_hitNormalWorld).normalized(),
                          float(cb.m_closestHitFraction) * maxDistance);
  return true;
}

int PhysicsWorld::CountCrossings(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                 QueryTriggers triggers) {
  auto& w = *impl_;
  if (!physics_detail::ValidCast(w, origin, direction, maxDistance, "ray")) return 0;
  w.Sync(false);
  Vec3 dir = direction.normalized();
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
  bool hitTriggers = triggers == QueryTriggers::UseGlobal ? queriesHitTriggers
                                                          : triggers == QueryTriggers::Collide;
  physics_detail::CrossingCallback cb(mask, hitTriggers, maxDistance);
  // With back faces left out, a closed mesh counts where the ray goes in and not again where it
  // comes out.
  cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
  w.world.rayTest(from, to, cb);
  return cb.count;
}

bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit* hit,
                              float maxDistance, LayerMask mask, QueryTriggers triggers) {
  auto& w = *impl_;
  if (!physics_detail::ValidCast(w, origin, direction, maxDistance, "sphere cast")) return false;
  if (!std::isfinite(radius) || radius <= 0) {
    w.WarnOnce("sphere radius", "sphere cast with a radius that is not positive");
    return false;
  }
  w.Sync(false);
  Vec3 dir = direction.normalized();
  bool hitTriggers = triggers == QueryTriggers::UseGlobal ? queriesHitTriggers
                                                          : triggers == QueryTriggers::Collide;
  btSphereShape sphere(radius);
  Vec3 to = origin + dir * maxDistance;
  physics_detail::SweepCallback cb(ToBt(origin), ToBt(to), dir);
  cb.accept = [&](const physics_detail::Rec* r) {
    return physics_detail::QueryAccepts(r, mask, hitTriggers);
  };
  w.world.convexSweepTest(&sphere, ToBt(origin, Quat{}), ToBt(to, Quat{}), cb, 0);
  if (!cb.hasHit()) return false;
  // The distance is how far the sphere's centre travels, not how far away the hit point is: a
  // sphere of radius 1 that starts 10 units from a wall and heads straight at it reports about 9.
  physics_detail::FillHit(hit, physics_detail::RecOf(cb.m_hitCollisionObject), cb.child,
                          FromBt(cb.m_hitPointWorld), FromBt(cb.m_hitNormalWorld).normalized(),
                          float(cb.m_closestHitFraction) * maxDistance);
  return true;
}

// ---- static shortcuts ----

static PhysicsWorld& W() {
  // The current engine is dereferenced unchecked, so the shortcuts below may be used only while
  // there is one.
  return Engine::current()->service<PhysicsWorld>();
}

bool Physics::Raycast(Vec3 o, Vec3 d, RaycastHit& hit, float len, LayerMask m, QueryTriggers t) {
  return W().Raycast(o, d, &hit, len, m, t);
}
bool Physics::Raycast(Vec3 o, Vec3 d, float len, LayerMask m, QueryTriggers t) {
  return W().Raycast(o, d, nullptr, len, m, t);
}
bool Physics::SphereCast(Vec3 o, float r, Vec3 d, RaycastHit& hit, float len, LayerMask m,
                         QueryTriggers t) {
  return W().SphereCast(o, r, d, &hit, len, m, t);
}
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  W().IgnoreLayerCollision(a, b, ignore);
}
bool Physics::GetIgnoreLayerCollision(int a, int b) {
  return !W().LayersCollide(a, b);
}
bool Physics::queriesHitTriggers() {
  return W().queriesHitTriggers;
}
void Physics::SetQueriesHitTriggers(bool on) {
  W().queriesHitTriggers = on;
}
Vec3 Physics::gravity() {
  return W().gravity();
}
void Physics::SetGravity(Vec3 g) {
  W().SetGravity(g);
}
void Physics::SyncTransforms() {
  W().SyncTransforms();
}

// ---- layers ----

static std::string& LayerName(int i) {
  // One table for the whole process, shared by all worlds and built on first use. The index is not
  // checked here; callers keep it within 0 to 31.
  static std::string names[32] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
  return names[i];
}

int LayerMask::NameToLayer(std::string_view name) {
  // Slots that were never named hold empty strings, so an empty name would otherwise match one of
  // them. If two layers share a name, the lower number wins.
  if (name.empty()) return -1;
  for (int i = 0; i < 32; ++i)
    if (LayerName(i) == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  return layer >= 0 && layer < 32 ? LayerName(layer) : std::string();
}

void LayerMask::SetLayerName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) LayerName(layer) = std::move(name);
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  LayerMask m;
  for (auto n : names) m.value |= Of(NameToLayer(n)).value;
  return m;
}

void Codec<LayerMask>::Read(LayerMask& v, const json& j, RefResolver&) {
  if (j.is_number_integer()) {
    // The integer is the mask itself. Going through long long keeps both -1 and 4294967295 meaning
    // all 32 bits.
    v.value = static_cast<unsigned>(j.get<long long>());
    return;
  }
  if (!j.is_array()) throw FieldError("expected a layer mask: an integer or a list of layer names");
  // The list is gathered in a local mask and assigned at the end, so a bad entry throws and leaves
  // v as it was.
  LayerMask m;
  for (auto& e : j) {
    // Names and numbers may be mixed: 0 together with the default name UI sets bits 0 and 5. Any
    // other kind of value, such as 1.5, becomes -1 and is refused like an unknown name.
    int layer = e.is_string()           ? LayerMask::NameToLayer(e.get<std::string>())
                : e.is_number_integer() ? e.get<int>()
                                        : -1;
    if (layer < 0 || layer > 31) throw FieldError(fmt::format("unknown layer {}", e.dump()));
    m.value |= 1u << layer;
  }
  v = m;
}

}  // namespace wh
