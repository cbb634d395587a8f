#pragma once
// Inside the physics module: the Bullet world and the records tying colliders and bodies to
// Bullet objects. Not for use outside src/platform/physics.
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace wh::physics_detail {

inline btVector3 ToBt(Vec3 v) {
  return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
  return {float(v.x()), float(v.y()), float(v.z())};
}
inline btQuaternion ToBt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
  return {float(q.x()), float(q.y()), float(q.z()), float(q.w())};
}
inline btTransform ToBt(Vec3 p, Quat q) {
  return btTransform(ToBt(q), ToBt(p));
}

enum class Kind { Static, Trigger, Controller, Body };

// One Bullet object: a collider of its own (static, trigger or the character capsule) or a rigid
// body with the compound of its colliders.
struct Rec {
  Kind kind = Kind::Static;
  unsigned long long id = 0;     // creation order; keeps contact bookkeeping deterministic
  Collider* collider = nullptr;  // standalone colliders
  Rigidbody* body = nullptr;     // the body itself, or the body a trigger moves with
  Collider::MeshStore meshes;    // triangle data the shapes below refer to
  std::unique_ptr<btCollisionShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> children;  // compound children of a body
  std::vector<Collider*> members;  // colliders in a body's compound, by child index
  std::unique_ptr<btCollisionObject> object;
  int layer = 0;
  bool inWorld = false;
  bool kinematic = false;  // applied state of a body
  bool dirty = true;       // a body's compound needs building
  Vec3 pos, scale;
  Quat rot;
  Vec4 key;
  unsigned long long poseVersion = 0;  // the collider transform's version when last synced
  Vec3 center;
  std::vector<std::pair<Vec3, Quat>> memberPoses;  // body: members' local poses when built
  Vec3 writtenPos;                                 // body: pose last written back to its transform
  Quat writtenRot;
  Vec3 preVelocity;  // velocity before the current step

  GameObject* object_owner() const;
  bool dynamic() const { return kind == Kind::Body && !kinematic; }
  bool moves() const { return kind == Kind::Body || kind == Kind::Controller || body; }
  // The collider of a compound child index (or the standalone collider).
  Collider* ColliderAt(int childIndex) const;
};

inline Rec* RecOf(const btCollisionObject* o) {
  return o ? static_cast<Rec*>(o->getUserPointer()) : nullptr;
}

struct World;

struct Filter : btOverlapFilterCallback {
  World* w = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct SweepHit {
  bool hit = false;
  float distance = 0;
  Vec3 point, normal;
  Rec* rec = nullptr;
};

struct World {
  World(Engine& e, PhysicsWorld& self);
  ~World();

  Engine& engine;
  PhysicsWorld& self;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;
  unsigned collide[32];  // collision matrix: bit b of collide[a]

  std::vector<Collider*> colliders;
  std::vector<Rigidbody*> bodies;
  unsigned long long version = 1;
  unsigned long long staticVersion = 1;  // see PhysicsWorld::staticVersion
  unsigned long long nextId = 1;
  unsigned long long syncedChanges = ~0ull;
  bool membershipDirty = true;
  std::set<std::string> warned;

  struct Touch {
    Ref<Collider> a, b;  // the two colliders
    bool trigger = false;
  };
  using TouchKey = std::pair<unsigned long long, unsigned long long>;
  // Sorted by key. Vectors kept from step to step, so that steady contacts allocate nothing.
  std::vector<std::pair<TouchKey, Touch>> touching, touchingNext;
  bool Touching(const TouchKey& key) const;

  // Registration from components.
  void Add(Collider* c);
  void Remove(Collider* c);
  void Add(Rigidbody* b);
  void Remove(Rigidbody* b);

  void Sync(bool full);
  void Step(float dt);

  bool LayersCollide(int a, int b) const {
    return a < 0 || b < 0 || a > 31 || b > 31 || (collide[a] >> b & 1u);
  }  // What stops the character's sweeps, rays and push-outs: solid colliders other than its own,
  // on layers it collides with.
  bool Blocks(const Rec* r, const Rec* self, int layer) const {
    return r && r != self && r->kind != Kind::Trigger && LayersCollide(layer, r->layer);
  }

  // Logs `message` once per key for the life of the world.
  void WarnOnce(const std::string& key, const std::string& message);

  // Moves `shape` from `from` along unit `dir` up to `length`, against what `self` collides
  // with. `minUpNormal`: only surfaces whose normal has at least this upward part count.
  SweepHit Sweep(const btConvexShape& shape, Vec3 from, Vec3 dir, float length, const Rec* self,
                 int layer, float minUpNormal = -2.f);
  SweepHit Ray(Vec3 from, Vec3 dir, float length, const Rec* self, int layer);
  // Pushes `shape` at `pos` out of what it overlaps; returns the corrected position.
  Vec3 Depenetrate(const btConvexShape& shape, Vec3 pos, const Rec* self, int layer);

  void SetGravity(Vec3 g);

 private:
  static Rigidbody* BodyFor(Collider* c, bool anyKind);
  void ResolveMembership();
  void MakeStandalone(Collider* c);
  void DropRec(Rec* r);
  // Whether a standalone collider changed in anything its Bullet object is built from.
  bool StandaloneChanged(Collider* c) const;
  void SyncStandalone(Collider* c);
  void SyncBody(Rigidbody* b, bool full);
  void BuildBody(Rigidbody* b);
  void ApplyBodySettings(Rec& r);
  void AddToWorld(Rec& r);
  void RemoveFromWorld(Rec& r);
  void Contacts();
  Vec3 VelocityOf(const Rec& r) const;
};

}  // namespace wh::physics_detail
