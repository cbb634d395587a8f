#pragma once
// Collider components: the shapes objects collide with, follow their object's transform.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

class btCollisionShape;
class btStridingMeshInterface;

namespace wh {

class Rigidbody;
namespace physics_detail {
struct Rec;
struct World;
}  // namespace physics_detail

class Collider : public Component {
 public:
  ~Collider() override;
  void OnEnable() override;
  void OnDisable() override;

  bool isTrigger = false;
  Vec3 center;  // offset of the shape in the object's local frame
  using MeshStore = std::vector<std::unique_ptr<btStridingMeshInterface>>;

  // The rigid body this collider moves with (on its object or a parent), or null.
  Rigidbody* attachedRigidbody() const;
  // World-space triangles of the shape (navigation geometry); indices into `verts`.
  virtual void AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const = 0;

 protected:
  friend struct physics_detail::World;
  // The shape at the given world scale, centred on the collider's local origin (without center);
  // triangle data it refers to goes to `keep`. Null when there is nothing to collide with.
  virtual btCollisionShape* MakeShape(Vec3 scale, MeshStore& keep) const = 0;
  // Values the shape is built from; a change rebuilds it.
  virtual Vec4 ShapeKey() const = 0;
  // Whether the shape turns with its object (the character capsule stays upright).
  virtual bool followsRotation() const { return true; }
  // Pose of the shape's origin in world space.
  void ShapePose(Vec3& pos, Quat& rot) const;
  const physics_detail::Rec* rec() const { return rec_; }

 private:
  physics_detail::Rec* rec_ = nullptr;  // its own object in the world, when it has one
  Rigidbody* body_ = nullptr;           // the body whose compound holds it
  bool registered_ = false;
};

// An axis-aligned box in the object's frame.
class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};
  void AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const override;

 protected:
  btCollisionShape* MakeShape(Vec3 scale, MeshStore& keep) const override;
  Vec4 ShapeKey() const override { return {size.x, size.y, size.z, 0}; }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  void AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const override;

 protected:
  btCollisionShape* MakeShape(Vec3 scale, MeshStore& keep) const override;
  Vec4 ShapeKey() const override { return {radius, 0, 0, 0}; }
};

// A capsule along the object's Y (direction 1), X (0) or Z (2) axis; height includes both caps.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.f;
  int direction = 1;
  void AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const override;

 protected:
  btCollisionShape* MakeShape(Vec3 scale, MeshStore& keep) const override;
  Vec4 ShapeKey() const override { return {radius, height, float(direction), 0}; }
};

// A static triangle mesh in the object's frame. A triangle's front is the side
// Cross(b - a, c - a) points to; rays do not hit back faces.
class MeshCollider : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> triangles;  // three indices per triangle
  void SetMesh(std::vector<Vec3> verts, std::vector<int> tris);
  void AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const override;

 protected:
  btCollisionShape* MakeShape(Vec3 scale, MeshStore& keep) const override;
  Vec4 ShapeKey() const override;

 private:
  float version_ = 0;  // bumped by SetMesh
};

}  // namespace wh
