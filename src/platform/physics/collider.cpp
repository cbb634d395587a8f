/*
 * Turns collider components into two forms: Bullet shapes for the simulation and plain world-space
 * triangles for navigation. Enabling a collider adds it to the physics world, and disabling or
 * destroying it takes it out again. The world calls MakeShape with a scale and gets a shape in the
 * collider's own frame, without center. AppendTriangles instead reads the transform itself and
 * bakes position, rotation and scale into the vertices through ShapePose.
 */
#include "platform/physics/collider.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <algorithm>
#include <cmath>

#include "platform/core/registry.h"
#include "platform/physics/physics_internal.h"

namespace wh {

using physics_detail::ToBt;

namespace {
// With `create` false this can return null, so teardown never brings up a physics world just to
// leave it.
physics_detail::World* WorldOf(const Component& c, bool create) {
  Engine& e = c.engine();
  if (create) return &e.service<PhysicsWorld>().impl();
  auto* w = e.findService<PhysicsWorld>();
  return w ? &w->impl() : nullptr;
}

float MaxAbs(float a, float b) {
  return std::max(std::fabs(a), std::fabs(b));
}

// Appends the triangles of a box of half extents `h` centred on `c` in the shape frame (pos,
// rot), each facing out of the box.
void AppendBox(Vec3 pos, Quat rot, Vec3 c, Vec3 h, std::vector<Vec3>& verts,
               std::vector<int>& indices) {
  // Indices are offset by what the list already holds, so several colliders can append to the same
  // pair of vectors.
  int base = int(verts.size());
  // The bits of `i` pick the signs: corner 5 (binary 101) is +x, -y, +z.
  for (int i = 0; i < 8; ++i) {
    Vec3 l{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
    verts.push_back(pos + rot * (c + l));
  }
  static const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  Vec3 mid = pos + rot * c;
  for (auto& q : quads) {
    int tri[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
    for (auto& t : tri) {
      Vec3 a = verts[base + t[0]], b = verts[base + t[1]], d = verts[base + t[2]];
      // A negative half extent mirrors the corners and reverses the table's winding, so each
      // normal is tested against the direction from the box centre to the triangle, and two
      // indices are swapped when it points inward.
      bool out = Dot(Cross(b - a, d - a), (a + b + d) / 3.f - mid) >= 0;
      indices.push_back(base + t[0]);
      indices.push_back(base + (out ? t[1] : t[2]));
      indices.push_back(base + (out ? t[2] : t[1]));
    }
  }
}
}  // namespace

// ---- Collider ----

Collider::~Collider() {
  // The world keeps raw pointers to its colliders, so one still registered must be removed before
  // its memory goes.
  if (registered_)
    if (auto* w = WorldOf(*this, false)) w->Remove(this);
}

void Collider::OnEnable() {
  WorldOf(*this, true)->Add(this);
}

void Collider::OnDisable() {
  if (auto* w = WorldOf(*this, false)) w->Remove(this);
}

// A collider with its own record gets that record's answer, even when it is null. The search up
// the hierarchy serves solid colliders the world has not yet given a record or a body.
Rigidbody* Collider::attachedRigidbody() const {
  if (body_) return body_;
  if (rec_) return rec_->body;
  if (isTrigger || dynamic_cast<const CharacterController*>(this)) return nullptr;
  return gameObject()->GetComponentInParent<Rigidbody>();
}

// An upright shape adds center unscaled and unrotated. Otherwise center is scaled, then rotated:
// (0, 1, 0) at scale 2 lies 2 units along the object's own up axis.
void Collider::ShapePose(Vec3& pos, Quat& rot) const {
  Transform& t = transform();
  if (!followsRotation()) {
    pos = t.position() + center;
    rot = Quat{};
    return;
  }
  rot = t.rotation();
  pos = t.position() + rot * Scale(t.lossyScale(), center);
}

// ---- shapes ----

btCollisionShape* BoxCollider::MakeShape(Vec3 s, MeshStore&) const {
  Vec3 h{std::fabs(size.x * s.x) / 2, std::fabs(size.y * s.y) / 2, std::fabs(size.z * s.z) / 2};
  // Only a box with no extent on all three axes is refused. A flat one is thickened below: size
  // (2, 0, 2) at scale 1 gives half extents (1, 0.001, 1).
  if (!h.finite() || (h.x <= 0 && h.y <= 0 && h.z <= 0)) return nullptr;
  h = {std::max(h.x, 1e-3f), std::max(h.y, 1e-3f), std::max(h.z, 1e-3f)};
  auto* box = new btBoxShape(ToBt(h));
  // Thin boxes keep a margin below their half thickness, or their inside would turn negative.
  box->setMargin(std::min(0.04f, 0.5f * std::min({h.x, h.y, h.z})));
  return box;
}

void BoxCollider::AppendTriangles(std::vector<Vec3>& v, std::vector<int>& i) const {
  Vec3 p;
  Quat q;
  ShapePose(p, q);
  Vec3 s = transform().lossyScale();
  AppendBox(p, q, {}, {size.x * s.x / 2, size.y * s.y / 2, size.z * s.z / 2}, v, i);
}

btCollisionShape* SphereCollider::MakeShape(Vec3 s, MeshStore&) const {
  // A sphere stays round under uneven scale by taking the largest factor: radius 0.5 at scale (1,
  // -3, 2) gives 1.5.
  float r = std::fabs(radius) * std::max(MaxAbs(s.x, s.y), std::fabs(s.z));
  if (!std::isfinite(r)) return nullptr;
  return new btSphereShape(std::max(r, 1e-3f));
}

// Navigation sees round shapes as their bounding boxes.
void SphereCollider::AppendTriangles(std::vector<Vec3>& v, std::vector<int>& i) const {
  Vec3 p;
  Quat q;
  ShapePose(p, q);
  Vec3 s = transform().lossyScale();
  float r = std::fabs(radius) * std::max(MaxAbs(s.x, s.y), std::fabs(s.z));
  AppendBox(p, q, {}, {r, r, r}, v, i);
}

btCollisionShape* CapsuleCollider::MakeShape(Vec3 s, MeshStore&) const {
  int axis = std::clamp(direction, 0, 2);
  float along = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
  float across = axis == 0 ? MaxAbs(s.y, s.z) : axis == 1 ? MaxAbs(s.x, s.z) : MaxAbs(s.x, s.y);
  float r = std::max(std::fabs(radius) * across, 1e-3f);
  // Bullet wants the length between the cap centres. Radius 0.5 and height 2 along Y at scale (1,
  // 2, 3) give r = 1.5 and cyl = 4 - 3 = 1; a height below the diameter gives 0, a sphere.
  float cyl = std::max(std::fabs(height * along) - 2 * r, 0.f);
  if (!std::isfinite(r) || !std::isfinite(cyl)) return nullptr;
  if (axis == 0) return new btCapsuleShapeX(r, cyl);
  if (axis == 2) return new btCapsuleShapeZ(r, cyl);
  return new btCapsuleShape(r, cyl);
}

void CapsuleCollider::AppendTriangles(std::vector<Vec3>& v, std::vector<int>& i) const {
  Vec3 p;
  Quat q;
  ShapePose(p, q);
  Vec3 s = transform().lossyScale();
  int axis = std::clamp(direction, 0, 2);
  float r = std::fabs(radius) * std::max(MaxAbs(s.x, s.y), std::fabs(s.z));
  float half = std::max(std::fabs(height) * (axis == 0 ? s.x : axis == 1 ? s.y : s.z) / 2, r);
  Vec3 h{r, r, r};
  (axis == 0 ? h.x : axis == 1 ? h.y : h.z) = half;
  AppendBox(p, q, {}, h, v, i);
}

void MeshCollider::SetMesh(std::vector<Vec3> verts, std::vector<int> tris) {
  vertices = std::move(verts);
  triangles = std::move(tris);
  // ShapeKey otherwise sees only the element counts, so without this a new mesh of equal size
  // would not trigger a rebuild. Editing the vectors in place has that same limit.
  version_ += 1;
}

Vec4 MeshCollider::ShapeKey() const {
  return {float(vertices.size()), float(triangles.size()), version_, 0};
}

btCollisionShape* MeshCollider::MakeShape(Vec3 s, MeshStore& keep) const {
  auto mesh = std::make_unique<btTriangleMesh>();
  int n = int(vertices.size());
  // An incomplete last triple is ignored: 7 indices give 2 triangles.
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
    Vec3 va = vertices[a], vb = vertices[b], vc = vertices[c];
    if (!va.finite() || !vb.finite() || !vc.finite()) continue;
    if (Cross(vb - va, vc - va).sqrMagnitude() < 1e-14f) continue;  // no area
    mesh->addTriangle(ToBt(va), ToBt(vb), ToBt(vc), false);
  }
  if (mesh->getNumTriangles() == 0) return nullptr;
  auto* shape = new btBvhTriangleMeshShape(mesh.get(), true);
  // Vertices are stored unscaled, and the scale is applied by the shape.
  shape->setLocalScaling(ToBt(s));
  // The shape refers to the mesh by raw pointer, so the mesh must outlive it. Moving the
  // unique_ptr leaves the mesh's address unchanged.
  keep.push_back(std::move(mesh));
  return shape;
}

void MeshCollider::AppendTriangles(std::vector<Vec3>& v, std::vector<int>& idx) const {
  Vec3 p;
  Quat q;
  ShapePose(p, q);
  Vec3 s = transform().lossyScale();
  int n = int(vertices.size());
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
    Vec3 w[3] = {vertices[a], vertices[b], vertices[c]};
    if (!w[0].finite() || !w[1].finite() || !w[2].finite()) continue;
    for (Vec3& x : w) {
      // Vertices are not shared between triangles, so a skipped triangle leaves no unused vertices
      // behind.
      idx.push_back(int(v.size()));
      v.push_back(p + q * Scale(s, x));
    }
  }
}

// Pointers to these inherited members have type `Collider::*`, hence the casts to members of C.
template <class C>
TypeBuilder<C>& ColliderFields(TypeBuilder<C>& t) {
  return t.Field("isTrigger", static_cast<bool C::*>(&Collider::isTrigger))
      .Field("center", static_cast<Vec3 C::*>(&Collider::center));
}

WH_COMPONENT(BoxCollider) {
  ColliderFields(t).Field("size", &BoxCollider::size);
}
WH_COMPONENT(SphereCollider) {
  ColliderFields(t).Field("radius", &SphereCollider::radius);
}
WH_COMPONENT(CapsuleCollider) {
  ColliderFields(t)
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
}
WH_COMPONENT(MeshCollider) {
  ColliderFields(t)
      .Field("vertices", &MeshCollider::vertices)
      .Field("triangles", &MeshCollider::triangles);
}

}  // namespace wh
