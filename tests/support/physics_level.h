#pragma once
// Builds test levels in code: static boxes for floors, walls, ledges, steps and ramps, trigger
// zones, loose boxes, a character capsule, and a grid of rooms joined by doorways.
#include <cmath>
#include <string>

#include "platform/core/engine.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace wh::test {

class PhysicsLevel {
 public:
  explicit PhysicsLevel(Engine& e, GameObject* root = nullptr) : e_(&e), root_(root) {}

  // A static box with its centre at `center`.
  GameObject* Box(const std::string& name, Vec3 center, Vec3 size, int layer = 0) {
    GameObject* o = e_->CreateObject(name, root_);
    o->layer = layer;
    o->transform.SetPosition(center);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
  // A box whose top face spans [x0, x1] x [z0, z1] at height `top`, `thickness` deep.
  GameObject* Slab(const std::string& name, float x0, float x1, float z0, float z1, float top,
                   float thickness = 0.5f) {
    return Box(name, {(x0 + x1) / 2, top - thickness / 2, (z0 + z1) / 2},
               {x1 - x0, thickness, z1 - z0});
  }
  // A ramp rising along +Z from the ground line z = z0 at `degrees`, `length` along its slope.
  GameObject* Ramp(const std::string& name, float x, float z0, float degrees, float width,
                   float length, float thickness = 0.2f) {
    float a = degrees * kDeg2Rad;
    Vec3 along{0, std::sin(a), std::cos(a)}, normal{0, std::cos(a), -std::sin(a)};
    Vec3 c = Vec3{x, 0, z0} + along * (length / 2) - normal * (thickness / 2);
    GameObject* o = Box(name, c, {width, thickness, length});
    o->transform.SetRotation(Euler(-degrees, 0, 0));
    return o;
  }
  GameObject* Trigger(const std::string& name, Vec3 center, Vec3 size, int layer = 0) {
    GameObject* o = Box(name, center, size, layer);
    o->GetComponent<BoxCollider>()->isTrigger = true;
    return o;
  }
  // A simulated box.
  Rigidbody* Crate(const std::string& name, Vec3 center, Vec3 size, float mass = 1.f) {
    GameObject* o = Box(name, center, size);
    Rigidbody* b = o->AddComponent<Rigidbody>();
    b->mass = mass;
    return b;
  }
  // A character capsule standing with its foot at `foot` (object origin at the capsule centre).
  CharacterController* Capsule(const std::string& name, Vec3 foot, float height = 2.f,
                               float radius = 0.5f) {
    GameObject* o = e_->CreateObject(name, root_);
    o->transform.SetPosition(foot + Vec3{0, height / 2, 0});
    auto* cc = o->AddComponent<CharacterController>();
    cc->height = height;
    cc->radius = radius;
    return cc;
  }

  // A grid of `cols` x `rows` rooms of `size` x `size` on a floor at y = 0, walls 3 high and
  // 0.2 thick, every neighbour pair joined by a doorway `door` wide a third along the wall.
  // Room (i, j) spans x in [i*size, (i+1)*size], z in [j*size, (j+1)*size].
  void Rooms(int cols, int rows, float size = 6.f, float door = 1.2f) {
    const float h = 3.f, t = 0.2f, W = cols * size, D = rows * size;
    Slab("Floor", -t, W + t, -t, D + t, 0.f);
    Box("WallS", {W / 2, h / 2, 0}, {W + t, h, t});
    Box("WallN", {W / 2, h / 2, D}, {W + t, h, t});
    Box("WallW", {0, h / 2, D / 2}, {t, h, D + t});
    Box("WallE", {W, h / 2, D / 2}, {t, h, D + t});
    // Walls between columns: along z at x = i*size, with one door per room row.
    for (int i = 1; i < cols; ++i)
      for (int j = 0; j < rows; ++j) {
        float z0 = j * size, z1 = z0 + size, d0 = z0 + size / 3, d1 = d0 + door;
        std::string n = "WallX" + std::to_string(i) + "_" + std::to_string(j);
        Box(n + "a", {i * size, h / 2, (z0 + d0) / 2}, {t, h, d0 - z0});
        Box(n + "b", {i * size, h / 2, (d1 + z1) / 2}, {t, h, z1 - d1});
      }
    for (int j = 1; j < rows; ++j)
      for (int i = 0; i < cols; ++i) {
        float x0 = i * size, x1 = x0 + size, d0 = x0 + size / 3, d1 = d0 + door;
        std::string n = "WallZ" + std::to_string(i) + "_" + std::to_string(j);
        Box(n + "a", {(x0 + d0) / 2, h / 2, j * size}, {d0 - x0, h, t});
        Box(n + "b", {(d1 + x1) / 2, h / 2, j * size}, {x1 - d1, h, t});
      }
  }

 private:
  Engine* e_;
  GameObject* root_;
};

}  // namespace wh::test
