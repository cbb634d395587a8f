#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "platform/physics/character_controller.h"
#include "platform/physics/physics.h"
#include "support/engine_fixture.h"
#include "support/physics_level.h"

namespace wh::test {
namespace {

// Capsule: height 2, radius 0.5, step offset 0.3, slope limit 45, skin 0.02; its object sits
// at the capsule centre, so standing on y = 0 puts the object at y = 1.
class CapsuleTest : public EngineTest {
 protected:
  CharacterController* Spawn(Vec3 foot) {
    cc = level.Capsule("Player", foot);
    cc->stepOffset = 0.3f;
    cc->slopeLimit = 45.f;
    cc->skinWidth = 0.02f;
    return cc;
  }
  // Walks with `speed` for `frames` frames, calling SimpleMove once per frame.
  void Walk(Vec3 speed, int frames) {
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      cc->SimpleMove(speed);
    }
  }
  Vec3 Foot() const { return cc->footPosition(); }
  // A new engine with a floor at y = 0 (x -10..10, z -10..20) and what `build` adds.
  void FreshLevel(const std::function<void(PhysicsLevel&)>& build) {
    engine = nullptr;
    Restart();
    level = PhysicsLevel(*engine);
    level.Slab("Floor", -10, 10, -10, 20, 0);
    build(level);
  }

  PhysicsLevel level{*engine};
  CharacterController* cc = nullptr;
};

struct LevelCase {
  const char* name;
  std::function<void(PhysicsLevel&)> build;
  Vec3 start;  // foot
  Vec3 speed;
  int frames;
  Vec3 expected;  // foot at the end
  float tolerance;
  bool grounded;
};

TEST_F(CapsuleTest, LevelCases) {
  const float r = 0.5f, gap = 0.02f;
  const LevelCase cases[] = {
      {"flat floor", [](PhysicsLevel&) {}, {0, 0, 0}, {0, 0, 3}, 60, {0, 0, 3}, 0.05f, true},
      // 30 degrees: after 6 units of run along z from the ramp foot at z = 2 the foot is
      // tan(30) * run higher.
      {"walkable slope",
       [](PhysicsLevel& l) { l.Ramp("Ramp", 0, 2, 30, 4, 12); },
       {0, 0, 0},
       {0, 0, 4},
       120,
       {0, 6 * std::tan(30 * kDeg2Rad), 8},
       0.12f,
       true},
      // 60 degrees: the capsule stops at the slope's foot, its round bottom against the face.
      {"too steep slope",
       [](PhysicsLevel& l) { l.Ramp("Ramp", 0, 2, 60, 4, 6); },
       {0, 0, 0},
       {0, 0, 4},
       120,
       {0, 0, 2 - 0.36f},
       0.2f,
       true},
      {"step below the offset",
       [](PhysicsLevel& l) { l.Slab("Step", -2, 2, 2, 8, 0.25f); },
       {0, 0, 0},
       {0, 0, 3},
       80,
       {0, 0.25f, 4},
       0.06f,
       true},
      {"step above the offset",
       [](PhysicsLevel& l) { l.Slab("Step", -2, 2, 2, 8, 0.4f); },
       {0, 0, 0},
       {0, 0, 3},
       80,
       {0, 0, 2 - r - gap},
       0.05f,
       true},
      // Walls at x = 2 and z = 2 (faces); walking diagonally ends in the corner.
      {"90 degree corner",
       [](PhysicsLevel& l) {
         l.Box("WallX", {2.1f, 1.5f, 0}, {0.2f, 3, 8});
         l.Box("WallZ", {0, 1.5f, 2.1f}, {8, 3, 0.2f});
       },
       {0, 0, 0},
       {3, 0, 3},
       90,
       {2 - r - gap, 0, 2 - r - gap},
       0.05f,
       true},
      // Two walls meeting at 30 degrees; the wanted motion points into the wedge. The capsule
      // ends touching both, where the bisector is r / sin(15) from the apex.
      {"acute corner",
       [](PhysicsLevel& l) {
         GameObject* a = l.Box("WallA", {0, 1.5f, 0}, {0.2f, 3, 8});
         GameObject* b = l.Box("WallB", {0, 1.5f, 0}, {0.2f, 3, 8});
         // Faces through the apex (0, 0, 6), opening towards -z, 15 degrees either side.
         a->transform.SetRotation(Euler(0, 15, 0));
         b->transform.SetRotation(Euler(0, -15, 0));
         a->transform.SetPosition(Vec3{0, 1.5f, 6} - Euler(0, 15, 0) * Vec3{0.1f, 0, 4});
         b->transform.SetPosition(Vec3{0, 1.5f, 6} - Euler(0, -15, 0) * Vec3{-0.1f, 0, 4});
       },
       {0, 0, 0},
       {0.3f, 0, 3},
       150,
       {0, 0, 6 - (r + gap) / std::sin(15 * kDeg2Rad)},
       0.1f,
       true},
      // A beam whose underside is at 1.5 (below the capsule's height of 2), from z = 2 on.
      {"low ceiling",
       [](PhysicsLevel& l) { l.Slab("Beam", -2, 2, 2, 6, 2.0f, 0.5f); },
       {0, 0, 0},
       {0, 0, 3},
       80,
       {0, 0, 2 - r - gap},
       0.05f,
       true},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    FreshLevel(c.build);
    Spawn(c.start);
    Walk(c.speed, c.frames);
    Vec3 f = Foot();
    EXPECT_NEAR(f.x, c.expected.x, c.tolerance) << ToString(f);
    EXPECT_NEAR(f.y, c.expected.y, c.tolerance) << ToString(f);
    EXPECT_NEAR(f.z, c.expected.z, c.tolerance) << ToString(f);
    EXPECT_EQ(cc->isGrounded(), c.grounded);
    // Resting against whatever stopped it, it stays put: no jitter.
    Vec3 before = Foot();
    Walk(c.speed, 5);
    if ((Foot() - c.expected).magnitude() < c.tolerance) {
      EXPECT_LT((Foot() - before).magnitude(), c.speed.magnitude() / 60 * 5 + 1e-3f);
    }
  }
}

// A capsule put where it overlaps the level (a respawn point too near a wall, a teleport, a
// height that grew) is pushed out along the contact's normal by its depth: back to the side its
// axis is on, never through a wall and never into the floor.
struct OverlapCase {
  const char* name;
  std::function<void(PhysicsLevel&)> build;
  Vec3 foot;  // where the capsule is put
  // Where the foot may end: inside [lo, hi] on each axis.
  Vec3 lo, hi;
};

TEST_F(CapsuleTest, OverlapsArePushedOutByTheContact) {
  for (const float r : {0.5f, 0.35f}) {
    // A wall 0.2 thick whose face is at z = 2; the next room lies beyond z = 2.2.
    auto wall = [](PhysicsLevel& l) { l.Box("Wall", {0, 1.5f, 2.1f}, {8, 3, 0.2f}); };
    auto corner = [](PhysicsLevel& l) {
      l.Box("WallX", {2.1f, 1.5f, 0}, {0.2f, 3, 8});
      l.Box("WallZ", {0, 1.5f, 2.1f}, {8, 3, 0.2f});
    };
    const float face = 2 - r;  // the foot's z touching the wall
    std::vector<OverlapCase> cases;
    // Put `d` into the obstacle at z = 2 from the room's side; ends touching it, on the floor.
    auto backToFace = [&](const char* name, std::function<void(PhysicsLevel&)> build, float d) {
      cases.push_back({name,
                       std::move(build),
                       {0, 0, face + d},
                       {-1e-3f, -0.01f, face - 0.06f},
                       {1e-3f, 0.03f, face + 1e-3f}});
    };
    for (float d : {0.01f, 0.03f, 0.05f, 0.2f, 0.3f}) backToFace("into a wall", wall, d);
    for (float d : {0.02f, 0.2f, 0.3f})
      cases.push_back({"into a wall from the next room",
                       wall,
                       {0, 0, 2.2f + r - d},
                       {-1e-3f, -0.01f, 2.2f + r - 1e-3f},
                       {1e-3f, 0.03f, 2.2f + r + 0.06f}});
    for (float d : {0.01f, 0.05f, 0.2f, 0.4f})
      cases.push_back({"into the floor",
                       [](PhysicsLevel&) {},
                       {0, -d, 0},
                       {-1e-3f, -1e-3f, -1e-3f},
                       {1e-3f, 0.05f, 1e-3f}});
    for (float d : {0.03f, 0.2f, 0.3f})
      cases.push_back({"into a corner",
                       corner,
                       {face + d, 0, face + d},
                       {face - 0.06f, -0.01f, face - 0.06f},
                       {face + 1e-3f, 0.03f, face + 1e-3f}});
    // Into the wall and the floor at once.
    cases.push_back({"into a wall and the floor",
                     wall,
                     {0, -0.1f, face + 0.2f},
                     {-1e-3f, -1e-3f, face - 0.06f},
                     {1e-3f, 0.05f, face + 1e-3f}});
    // A wall as thin as a door leaf: whichever side the axis is on, it stays there.
    auto thin = [](PhysicsLevel& l) { l.Box("Thin", {0, 1.5f, 2.025f}, {8, 3, 0.05f}); };
    for (float d : {0.05f, 0.3f, r - 0.02f}) backToFace("into a thin wall", thin, d);
    // Under a shelf that ends short of the wall, head in the shelf and body in the wall: the
    // shelf's shortest way out is into the wall, the wall's back into the room; the wall wins.
    auto shelf = [&](PhysicsLevel& l) {
      wall(l);
      l.Slab("Shelf", -0.8f, 0.8f, 0.2f, 1.8f, 1.8f, 0.3f);
    };
    for (float d : {0.01f, 0.03f, 0.05f, 0.2f, 0.3f})
      backToFace("under a shelf, into the wall behind it", shelf, d);
    // Standing up under a shelf: the overlap above is not resolved by pushing into the floor.
    cases.push_back({"head in a shelf",
                     [](PhysicsLevel& l) { l.Slab("Shelf", -2, 2, -2, 2, 2, 0.4f); },
                     {0, 0, 0},
                     {-1e-3f, -0.01f, -1e-3f},
                     {1e-3f, 0.03f, 1e-3f}});
    for (const OverlapCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + ToString(c.foot));
      FreshLevel(c.build);
      Spawn(c.foot);
      cc->radius = r;
      Walk({}, 3);
      Vec3 f = Foot();
      EXPECT_TRUE(f.x >= c.lo.x && f.x <= c.hi.x) << ToString(f);
      EXPECT_TRUE(f.y >= c.lo.y && f.y <= c.hi.y) << ToString(f);
      EXPECT_TRUE(f.z >= c.lo.z && f.z <= c.hi.z) << ToString(f);
      EXPECT_TRUE(cc->isGrounded());
      // Out of the overlap it rests and walks along the wall as before.
      Vec3 rest = Foot();
      Walk({}, 5);
      EXPECT_LT((Foot() - rest).magnitude(), 1e-3f);
      Walk({1, 0, 0}, 30);
      EXPECT_NEAR(Foot().y, rest.y, 0.03f);
      EXPECT_NEAR(Foot().z, rest.z, 0.03f);
    }
  }
}

// Capsules dropped anywhere in a grid of rooms, overlapping walls, corners, doorway jambs and
// the floor in every combination: each ends out of the floor, in the room its axis was in, no
// farther than its radius from where it was put.
TEST_F(CapsuleTest, OverlapsAnywhereInRoomsStayInTheirRoom) {
  level.Rooms(2, 2);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0, 1);
  // Axes inside a wall have no side to go back to; those places are left out.
  auto inWall = [](float v) {
    float m = std::fmod(v, 6.f);
    return m < 0.12f || m > 5.88f;
  };
  int tried = 0;
  while (tried < 300) {
    float r = u(rng) < 0.5f ? 0.35f : 0.5f, h = u(rng) < 0.5f ? 2.f : 1.f;
    Vec3 foot{u(rng) * 12, -0.3f + u(rng) * 0.6f, u(rng) * 12};
    if (inWall(foot.x) || inWall(foot.z)) continue;
    ++tried;
    cc = level.Capsule("P", foot, h, r);
    Walk({}, 1);
    Vec3 f = Foot();
    SCOPED_TRACE(ToString(foot) + " radius " + std::to_string(r) + " -> " + ToString(f));
    EXPECT_EQ(std::floor(f.x / 6), std::floor(foot.x / 6));
    EXPECT_EQ(std::floor(f.z / 6), std::floor(foot.z / 6));
    EXPECT_GT(f.y, -0.01f);
    EXPECT_LT((Vec3{f.x, 0, f.z} - Vec3{foot.x, 0, foot.z}).magnitude(), r + 0.05f);
    engine->Destroy(cc->gameObject());
    Frames(1);
  }
}

TEST_F(CapsuleTest, RestingInCornersDoesNotJitter) {
  level.Slab("Floor", -10, 10, -10, 10, 0);
  level.Box("WallX", {2.1f, 1.5f, 0}, {0.2f, 3, 8});
  level.Box("WallZ", {0, 1.5f, 2.1f}, {8, 3, 0.2f});
  Spawn({0, 0, 0});
  Walk({3, 0, 3}, 90);
  Vec3 rest = Foot();
  for (int i = 0; i < 30; ++i) {
    Walk({3, 0, 3}, 1);
    EXPECT_LT((Foot() - rest).magnitude(), 1e-4f);
    EXPECT_LT(std::fabs(cc->velocity().x) + std::fabs(cc->velocity().z), 1e-2f);
  }
}

TEST_F(CapsuleTest, FallFromLedgeReachesFallSpeedThenLands) {
  level.Slab("Ledge", -2, 2, -2, 1, 3);
  level.Slab("Floor", -10, 10, -10, 10, 0);
  Spawn({0, 3, 0});
  Walk({}, 5);
  ASSERT_TRUE(cc->isGrounded());
  float lowest = 0;
  bool fell = false;
  for (int i = 0; i < 180 && !(fell && cc->isGrounded()); ++i) {
    cc->SimpleMove({0, 0, 2});
    Frames(1);
    if (!cc->isGrounded()) {
      fell = true;
      lowest = std::min(lowest, cc->velocity().y);
    }
  }
  EXPECT_TRUE(fell);
  EXPECT_LE(lowest, -7.f);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(Foot().y, 0, 0.05f);
  // Grounded again, the fall speed is gone.
  Walk({}, 2);
  EXPECT_NEAR(cc->velocity().y, 0, 0.5f);
}

TEST_F(CapsuleTest, SphereCastUpFromFootMeasuresRoomAbove) {
  level.Slab("Floor", -10, 10, -10, 10, 0);
  level.Slab("Shelf", -2, 2, -2, 2, 1.9f, 0.2f);  // underside at 1.7
  Spawn({0, 0, 0});
  cc->height = 1.f;  // crouched under the shelf
  cc->center = {0, -0.5f, 0};
  Walk({}, 3);
  Vec3 foot = Foot();
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast(foot, cc->radius, {0, 1, 0}, hit, 10, LayerMask::Everything()));
  // The sphere's top meets the shelf's underside.
  EXPECT_NEAR(hit.distance, 1.7f - cc->radius - foot.y, 0.01f);
  EXPECT_EQ(hit.gameObject->name, "Shelf");
  // Out in the open nothing is within the cast's length.
  cc->transform().SetPosition({6, 1, 6});
  EXPECT_FALSE(
      Physics::SphereCast(Foot(), cc->radius, {0, 1, 0}, hit, 10, LayerMask::Everything()));
}

TEST_F(CapsuleTest, RunningIntoThinWallNeverPassesIt) {
  level.Slab("Floor", -10, 10, -10, 30, 0);
  level.Box("Thin", {0, 1.5f, 5.025f}, {60, 3, 0.05f});
  for (float sideways : {0.f, 3.f}) {
    Spawn({0, 0, 0});
    for (int i = 0; i < 120; ++i) {
      cc->SimpleMove({sideways, 0, 10});
      Frames(1);
      ASSERT_LT(Foot().z, 5.f - cc->radius + 0.01f) << "frame " << i;
    }
    engine->Destroy(cc->gameObject());
    Frames(1);
  }
}

TEST_F(CapsuleTest, CrouchAndTeleport) {
  level.Slab("Floor", -10, 10, -10, 10, 0);
  Spawn({0, 0, 0});
  Walk({}, 3);
  // Crouch: height halves, the centre moves down so the foot stays.
  cc->height = 1.f;
  cc->center = {0, -0.5f, 0};
  Walk({}, 3);
  EXPECT_NEAR(Foot().y, 0, 0.03f);
  EXPECT_TRUE(cc->isGrounded());
  // A ray at 1.5 passes over the crouched capsule.
  EXPECT_FALSE(Physics::Raycast({-3, 1.5f, 0}, {1, 0, 0}, 6));
  EXPECT_TRUE(Physics::Raycast({-3, 0.5f, 0}, {1, 0, 0}, 6));
  // Teleport: set the position; the next move starts there.
  cc->transform().SetPosition({5, 1, 5});
  Walk({0, 0, 1}, 30);
  EXPECT_NEAR(Foot().x, 5, 0.01f);
  EXPECT_NEAR(Foot().z, 5.5f, 0.05f);
}

TEST_F(CapsuleTest, BadInputLeavesCapsuleWhereItIs) {
  level.Slab("Floor", -10, 10, -10, 10, 0);
  Spawn({0, 0, 0});
  Walk({}, 3);
  Vec3 before = Foot();
  float nan = std::nanf("");
  for (int i = 0; i < 3; ++i) {
    cc->SimpleMove({nan, 0, 1});
    cc->Move({0, nan, 0});
    Frames(1);
  }
  EXPECT_EQ(Foot(), before);
  EXPECT_LE(log->CountLevel(LogLevel::Warning), 2);
  // A zero move is fine and keeps it grounded.
  Walk({}, 3);
  EXPECT_TRUE(cc->isGrounded());
}

}  // namespace
}  // namespace wh::test
