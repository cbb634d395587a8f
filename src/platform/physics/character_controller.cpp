#include "platform/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/physics_internal.h"

namespace wh {

using physics_detail::SweepHit;

btCollisionShape* CharacterController::MakeShape(Vec3, MeshStore&) const {
  float r = std::max(radius, 1e-3f);
  float h = std::max(height, 2 * r);
  if (!std::isfinite(r) || !std::isfinite(h)) return nullptr;
  return new btCapsuleShape(r, h - 2 * r);
}

Vec3 CharacterController::footPosition() const {
  float r = std::max(radius, 1e-3f);
  return transform().position() + center - Vec3{0, std::max(height, 2 * r) / 2, 0};
}

bool CharacterController::SimpleMove(Vec3 speed) {
  float dt = engine().deltaTime();
  if (!speed.finite()) {
    engine().service<PhysicsWorld>().impl().WarnOnce(
        "cc-speed:" + gameObject()->Path(),
        "character on '" + gameObject()->Path() + "' was given a speed that is not a number");
    velocity_ = {};
    return grounded_;
  }
  if (dt <= 0) return grounded_;
  float g = -engine().service<PhysicsWorld>().gravity().y;
  // Grounded: only a small push down keeps contact; airborne: the fall speeds up.
  fallSpeed_ = grounded_ ? g * dt : fallSpeed_ + g * dt;
  MoveBy({speed.x * dt, -fallSpeed_ * dt, speed.z * dt}, dt);
  if (grounded_) fallSpeed_ = 0;
  return grounded_;
}

void CharacterController::Move(Vec3 motion) {
  if (!motion.finite()) {
    engine().service<PhysicsWorld>().impl().WarnOnce(
        "cc-move:" + gameObject()->Path(),
        "character on '" + gameObject()->Path() + "' was given a move that is not a number");
    return;
  }
  MoveBy(motion, engine().deltaTime());
}

// Collide and slide: an upright capsule is swept through the world and slides along what it
// meets. Walking first tries the move lifted by the step offset and set down again; that
// attempt is kept unless it ends higher on a surface too steep to stand on, in which case the
// capsule slides along the obstacle at its own height. Walls and steep slopes are met with
// their normals laid flat, so sliding never climbs them; a crease between two walls stops the
// motion instead of bouncing between them.
void CharacterController::MoveBy(Vec3 motion, float dt) {
  PhysicsWorld& pw = engine().service<PhysicsWorld>();
  auto& w = pw.impl();
  w.Sync(false);
  Transform& t = transform();
  Vec3 origin = t.position();
  if (!origin.finite()) {
    w.WarnOnce("cc-pos:" + gameObject()->Path(),
               "character on '" + gameObject()->Path() + "' has a position that is not a number");
    velocity_ = {};
    return;
  }
  const float r = std::max(radius, 1e-3f);
  const float h = std::max(height, 2 * r);
  const float gap = std::clamp(skinWidth, 1e-3f, r * 0.5f);
  const float minUp = std::cos(std::clamp(slopeLimit, 0.f, 90.f) * kDeg2Rad) - 1e-4f;
  const float step = std::max(stepOffset, 0.f);
  const int layer = gameObject()->layer;
  const physics_detail::Rec* self = rec();
  btCapsuleShape shape(r, h - 2 * r);

  auto sweep = [&](Vec3 from, Vec3 dir, float len, float up = -2.f) {
    return w.Sweep(shape, from, dir, len, self, layer, up);
  };
  // Whether the face just beyond a hit point, a little along `dir`, can be stood on: on an
  // edge the swept normal is slanted, so the face decides.
  auto faceBeyond = [&](const SweepHit& hit, Vec3 dir) {
    if (hit.normal.y >= minUp) return true;
    Vec3 d{dir.x, 0, dir.z};
    if (d.sqrMagnitude() < 1e-8f) return false;
    Vec3 probe = hit.point + d.normalized() * 0.02f + Vec3{0, 0.05f, 0};
    SweepHit ray = w.Ray(probe, {0, -1, 0}, 0.1f, self, layer);
    return ray.hit && ray.normal.y >= minUp;
  };
  // Resting on something: a walkable face, or an edge with the solid under the capsule's axis
  // (with the axis beyond the edge the capsule rolls off it).
  auto standable = [&](const SweepHit& hit, Vec3 c) { return faceBeyond(hit, c - hit.point); };
  auto slide = [&](Vec3 c, Vec3 disp) {
    Vec3 wanted = disp;
    Vec3 prev;
    bool hasPrev = false;
    for (int i = 0; i < 4; ++i) {
      float len = disp.magnitude();
      if (len < 1e-6f) break;
      Vec3 dir = disp / len;
      SweepHit hit = sweep(c, dir, len + gap);
      if (!hit.hit) {
        c += disp;
        break;
      }
      float travel = std::max(0.f, hit.distance - gap);
      c += dir * travel;
      Vec3 n{hit.normal.x, 0, hit.normal.z};
      if (n.sqrMagnitude() < 1e-6f) break;  // a floor or ceiling edge straight ahead
      n = n.normalized();
      Vec3 left = dir * (len - travel);
      left -= n * Dot(left, n);
      if (hasPrev && Dot(left, prev) < 0) break;  // a corner: stay in it
      left.y = 0;
      if (Dot(left, wanted) <= 0) break;  // never slide back against the wanted direction
      prev = n;
      hasPrev = true;
      disp = left;
    }
    return c;
  };

  Vec3 c = w.Depenetrate(shape, origin + center, self, layer);
  const Vec3 start = c;
  const float footY = start.y - h / 2;
  Vec3 flat{motion.x, 0, motion.z};
  bool wasGrounded = grounded_;
  bool landed = false;
  float flatLen = flat.magnitude();

  if (flatLen > 1e-6f) {
    Vec3 along = flat / flatLen;
    bool done = false;
    if (wasGrounded && step > 0 && motion.y <= 0) {
      SweepHit up = sweep(c, {0, 1, 0}, step + gap);
      float lift = up.hit ? std::max(0.f, up.distance - gap) : step;
      Vec3 c1 = slide(c + Vec3{0, lift, 0}, flat);
      SweepHit down = sweep(c1, {0, -1, 0}, lift + step + gap);
      if (!down.hit) {
        c = c1 - Vec3{0, lift, 0};  // walked off an edge: the fall starts from here
        done = true;
      } else {
        // Kept when it stands on something no higher than a step, or did not climb at all.
        Vec3 c2 = c1 - Vec3{0, std::max(0.f, down.distance - gap), 0};
        bool stands = faceBeyond(down, along) && down.point.y - footY <= step + 1e-3f;
        if (stands || c2.y <= start.y + 1e-4f) {
          c = c2;
          landed = stands;
          done = true;
        }
      }
    }
    if (!done) c = slide(c, flat);
  }

  // Vertical part: falls land on walkable ground and slide down steep faces.
  if (motion.y < 0 && !landed) {
    Vec3 disp{0, motion.y, 0};
    for (int i = 0; i < 3; ++i) {
      float len = disp.magnitude();
      if (len < 1e-6f) break;
      Vec3 dir = disp / len;
      SweepHit hit = sweep(c, dir, len + gap);
      if (!hit.hit) {
        c += disp;
        break;
      }
      float travel = std::max(0.f, hit.distance - gap);
      c += dir * travel;
      if (standable(hit, c)) break;
      Vec3 left = dir * (len - travel);
      left -= hit.normal * Dot(left, hit.normal);
      if (left.y >= 0) break;
      disp = left;
    }
  } else if (motion.y > 0) {
    SweepHit hit = sweep(c, {0, 1, 0}, motion.y + gap);
    c.y += hit.hit ? std::max(0.f, hit.distance - gap) : motion.y;
  }

  // Ground probe: walkable ground just below the capsule. A step just climbed counts as ground
  // while the capsule is still moving onto it.
  // The step-down that just landed has already found the ground: no second probe for it.
  bool onGround = landed;
  if (!onGround) onGround = sweep(c, {0, -1, 0}, 2 * gap + 0.01f, minUp).hit;
  if (!onGround) {
    SweepHit any = sweep(c, {0, -1, 0}, 2 * gap + 0.01f);
    onGround = any.hit && standable(any, c);
  }
  grounded_ = onGround;

  if (!c.finite()) c = start;
  t.SetPosition(c - center);
  velocity_ = dt > 0 ? (c - start) / dt : Vec3{};
}

WH_COMPONENT(CharacterController) {
  t.Field("center", static_cast<Vec3 CharacterController::*>(&Collider::center))
      .Field("height", &CharacterController::height)
      .Field("radius", &CharacterController::radius)
      .Field("stepOffset", &CharacterController::stepOffset)
      .Field("slopeLimit", &CharacterController::slopeLimit)
      .Field("skinWidth", &CharacterController::skinWidth);
}

}  // namespace wh
