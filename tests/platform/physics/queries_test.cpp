#include <gtest/gtest.h>

#include <functional>

#include "platform/physics/character_controller.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "support/engine_fixture.h"
#include "support/physics_level.h"

namespace wh::test {
namespace {

class RayTest : public EngineTest {
 protected:
  PhysicsLevel level{*engine};
};

TEST_F(RayTest, ReportsFirstHitWithPointNormalAndDistance) {
  GameObject* target = level.Box("Target", {0, 1, 10}, {2, 2, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 2}, hit, 100));
  EXPECT_EQ(hit.gameObject.get(), target);
  EXPECT_EQ(hit.collider.get(), target->GetComponent<Collider>());
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 9.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
  // Beyond the ray's length there is nothing.
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 9.4f));
}

TEST_F(RayTest, BlockerOnUnmaskedLayerHidesTargetAndMaskedRayIgnoresIt) {
  constexpr int kItems = 8, kWalls = 9;
  GameObject* target = level.Box("Target", {0, 1, 10}, {2, 2, 1}, kItems);
  GameObject* wall = level.Box("Wall", {0, 1, 5}, {2, 2, 0.2f}, kWalls);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.gameObject.get(), wall);
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 20, LayerMask::Of(kItems)));
  EXPECT_EQ(hit.gameObject.get(), target);
  // Layers may change at run time.
  wall->layer = kItems;
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 20, LayerMask::Of(kItems)));
  EXPECT_EQ(hit.gameObject.get(), wall);
}

TEST_F(RayTest, IgnoreRaycastLayerIsSkippedByDefault) {
  GameObject* target = level.Box("Target", {0, 1, 10}, {2, 2, 1});
  level.Box("Glass", {0, 1, 5}, {2, 2, 0.2f}, LayerMask::NameToLayer("Ignore Raycast"));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject.get(), target);
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 20, LayerMask::Everything()));
  EXPECT_EQ(hit.gameObject->name, "Glass");
}

TEST_F(RayTest, RayFromInsideTriggerWithTriggerHitsOnAndOff) {
  level.Trigger("Inside", {0, 1, 0}, {4, 4, 4});
  level.Trigger("Ahead", {0, 1, 6}, {4, 4, 1});
  level.Box("Wall", {0, 1, 10}, {4, 4, 1});
  RaycastHit hit;
  // The trigger the ray starts in is never hit; the next one is when triggers count.
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.gameObject->name, "Ahead");
  Physics::SetQueriesHitTriggers(false);
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.gameObject->name, "Wall");
  // A query may override the world's setting either way.
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 20, LayerMask::DefaultRaycastLayers(),
                               QueryTriggers::Collide));
  EXPECT_EQ(hit.gameObject->name, "Ahead");
}

TEST_F(RayTest, HitOnRigidBodyChildReportsBodyObject) {
  level.Slab("Floor", -5, 5, -5, 15, 0);
  Rigidbody* body = level.Crate("Crate", {0, 0.5f, 8}, {1, 1, 1});
  body->isKinematic = true;
  GameObject* handle = engine->CreateObject("Handle", body->gameObject());
  handle->transform.SetLocalPosition({0, 0, -1});
  auto* handleBox = handle->AddComponent<BoxCollider>();
  handleBox->size = {0.4f, 0.4f, 0.4f};
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0.5f, 0}, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.collider.get(), handleBox);
  EXPECT_EQ(hit.gameObject.get(), body->gameObject());
  EXPECT_EQ(hit.rigidbody.get(), body);
  EXPECT_NEAR(hit.distance, 6.8f, 1e-3f);
}

TEST_F(RayTest, MovedObjectsAreSeenByTheNextQuery) {
  GameObject* door = level.Box("Door", {0, 1, 5}, {2, 2, 0.2f});
  EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 20));
  door->transform.SetPosition({10, 1, 5});  // swung away in this frame
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 20));
  door->SetActive(false);
  door->transform.SetPosition({0, 1, 5});
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 20));
  door->SetActive(true);
  EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 20));
}

// Colliders that did not move are not synced again; these are the changes that must still be
// seen, whether the query comes right after the change or after a physics step: a parent or
// grandparent moving, a new parent, the scale, the layer, and, from the next physics step on,
// the shape's size and the trigger flag.
TEST_F(RayTest, ChangesUpTheHierarchyAndToTheShapeAreSeenByTheNextQuery) {
  // House > Hinge > Leaf: a 2 m leaf across the ray at z = 5 (hinge at x = -1).
  GameObject* house = Make("House");
  GameObject* hinge = Make("Hinge", house);
  hinge->transform.SetLocalPosition({-1, 1, 5});
  GameObject* leaf = Make("Leaf", hinge);
  leaf->transform.SetLocalPosition({1, 0, 0});
  auto* box = leaf->AddComponent<BoxCollider>();
  box->size = {2, 2, 0.2f};
  GameObject* elsewhere = Make("Elsewhere");
  elsewhere->transform.SetPosition({0, 0, 2});
  level.Box("Back", {0, 1, 12}, {4, 4, 1});
  constexpr float kLeaf = 4.9f, kBack = 11.5f;
  struct Step {
    const char* change;
    std::function<void()> apply;
    float distance;           // where the ray along +z, 0.5 m right of the leaf's middle, stops
    bool afterAStep = false;  // the physics step applies it
  };
  const Step steps[] = {
      {"as built", [] {}, kLeaf},
      {"hinge swung open",
       [&] {
         hinge->transform.SetLocalEulerAngles({0, 90, 0});
       },
       kBack},
      {"hinge closed",
       [&] {
         hinge->transform.SetLocalEulerAngles({0, 0, 0});
       },
       kLeaf},
      {"house moved 1 m back",
       [&] {
         house->transform.SetPosition({0, 0, 1});
       },
       kLeaf + 1},
      {"house moved aside",
       [&] {
         house->transform.SetPosition({5, 0, 0});
       },
       kBack},
      {"house back in place",
       [&] {
         house->transform.SetPosition({0, 0, 0});
       },
       kLeaf},
      {"house scaled along z",
       [&] {
         house->transform.SetLocalScale({1, 1, 1.2f});
       },
       6.f - 0.12f},
      {"house scale back",
       [&] {
         house->transform.SetLocalScale({1, 1, 1});
       },
       kLeaf},
      {"hinge under another parent", [&] { hinge->SetParent(elsewhere, false); }, kLeaf + 2},
      {"hinge back", [&] { hinge->SetParent(house, false); }, kLeaf},
      {"leaf on an ignored layer", [&] { leaf->layer = LayerMask::NameToLayer("Ignore Raycast"); },
       kBack},
      {"leaf on the default layer", [&] { leaf->layer = 0; }, kLeaf},
      {"leaf made narrow",
       [&] {
         box->size = {0.2f, 2, 0.2f};
       },
       kBack, true},
      {"leaf wide again",
       [&] {
         box->size = {2, 2, 0.2f};
       },
       kLeaf, true},
      {"leaf a trigger", [&] { box->isTrigger = true; }, kBack, true},
      {"leaf solid", [&] { box->isTrigger = false; }, kLeaf, true},
  };
  Physics::SetQueriesHitTriggers(false);
  for (bool stepFirst : {false, true}) {
    for (const Step& s : steps) {
      s.apply();
      if (stepFirst || s.afterAStep) Frames(3);  // at least one fixed step
      RaycastHit hit;
      ASSERT_TRUE(Physics::Raycast({0.5f, 1, 0}, {0, 0, 1}, hit, 20)) << s.change;
      EXPECT_NEAR(hit.distance, s.distance, 1e-3f) << s.change << (stepFirst ? ", stepped" : "");
    }
  }
  EXPECT_EQ(Errors(), 0);
}

// Caches of what rays meet through the house (the walls a sound passes) are kept while the
// static colliders' version stays: it moves with every change to a wall, a door or furniture,
// and with nothing else.
TEST_F(RayTest, StaticVersionMovesWithStaticCollidersOnly) {
  level.Slab("Floor", -10, 10, -10, 10, 0);
  GameObject* wall = level.Box("Wall", {0, 1, 5}, {4, 2, 0.2f});
  GameObject* hinge = Make("Hinge");
  GameObject* leaf = level.Box("Leaf", {1, 1, -3}, {2, 2, 0.1f});
  leaf->SetParent(hinge);
  level.Trigger("Zone", {5, 1, 0}, {2, 2, 2});
  CharacterController* walker = level.Capsule("Walker", {-5, 0, 0});
  Rigidbody* held = level.Crate("Held", {3, 1, 3}, {0.3f, 0.3f, 0.3f});
  held->isKinematic = true;
  Rigidbody* dropped = level.Crate("Dropped", {-3, 2, 3}, {0.3f, 0.3f, 0.3f});
  PhysicsWorld& w = engine->service<PhysicsWorld>();
  auto version = [&] {
    w.SyncTransforms();
    return w.staticVersion();
  };
  Frames(2);
  struct Change {
    const char* what;
    std::function<void()> apply;
    bool counts;
  };
  const Change changes[] = {
      {"a wall moved",
       [&] {
         wall->transform.SetPosition({0, 1, 6});
       },
       true},
      {"a door turned on its hinge",
       [&] {
         hinge->transform.Rotate({0, 30, 0});
       },
       true},
      {"a wall resized",
       [&] {
         wall->GetComponent<BoxCollider>()->size = {5, 2, 0.2f};
       },
       true},
      {"a wall on another layer", [&] { wall->layer = 3; }, true},
      {"a wall hidden", [&] { wall->SetActive(false); }, true},
      {"a wall shown", [&] { wall->SetActive(true); }, true},
      {"a wall made a trigger", [&] { wall->GetComponent<BoxCollider>()->isTrigger = true; }, true},
      {"the same frame again", [] {}, false},
      {"a trigger moved",
       [&] {
         engine->Find("Zone")->transform.SetPosition({6, 1, 0});
       },
       false},
      {"a character walked",
       [&] {
         walker->Move({0.5f, 0, 0});
       },
       false},
      {"a held thing carried",
       [&] {
         held->transform().SetPosition({3, 1.2f, 3.5f});
       },
       false},
      {"a dropped thing falling", [&] { (void)dropped; }, false},
  };
  for (const Change& c : changes) {
    unsigned long long before = version();
    c.apply();
    Frames(2);  // physics steps between, which move the falling box
    EXPECT_EQ(version() != before, c.counts) << c.what;
  }
  EXPECT_GT(dropped->transform().position().y, 0.f);
  EXPECT_LT(dropped->transform().position().y, 2.f);  // it did fall while watched
  EXPECT_EQ(Errors(), 0);
}

TEST_F(RayTest, MeshColliderIsHitFromTheFrontOnly) {
  GameObject* o = engine->CreateObject("Quad");
  auto* mesh = o->AddComponent<MeshCollider>();
  // A quad in the plane z = 5 whose front faces -z (towards the origin).
  mesh->SetMesh({{-1, 0, 5}, {1, 0, 5}, {1, 2, 5}, {-1, 2, 5}}, {0, 2, 1, 0, 3, 2});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 20));
  EXPECT_NEAR(hit.distance, 5, 1e-3f);
  EXPECT_FALSE(Physics::Raycast({0, 1, 10}, {0, 0, -1}, hit, 20));
}

// What a sound passes on its way: every solid the ray goes into counts once, a mesh at each face
// turned towards the ray, whatever lies nearer; the solid the ray starts in, triggers when
// asked to ignore them, masked layers and what lies beyond the length do not.
TEST_F(RayTest, CountCrossingsCountsEverythingTheRayEnters) {
  constexpr int kGlass = 9;
  level.Box("Start", {0, 1, 0}, {1, 1, 1});              // the ray starts in it
  level.Box("DoorSideA", {0, 1, 2.94f}, {2, 2, 0.04f});  // a door: a collider on each face
  level.Box("DoorSideB", {0, 1, 3.06f}, {2, 2, 0.04f});
  level.Trigger("Zone", {0, 1, 5}, {2, 2, 1});
  level.Box("Glass", {0, 1, 7}, {2, 2, 0.1f}, kGlass);
  GameObject* quads = engine->CreateObject("Quads");
  // Two quads facing -z at z = 9 and 10, and one facing +z at 11 (its back is to the ray); the
  // ray passes along the diagonal two triangles share.
  quads->AddComponent<MeshCollider>()->SetMesh(
      {{-1, 0, 9},
       {1, 0, 9},
       {1, 2, 9},
       {-1, 2, 9},
       {-1, 0, 10},
       {1, 0, 10},
       {1, 2, 10},
       {-1, 2, 10},
       {-1, 0, 11},
       {1, 0, 11},
       {1, 2, 11},
       {-1, 2, 11}},
      {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6, 8, 9, 10, 8, 10, 11});
  level.Box("Far", {0, 1, 15}, {4, 4, 1});
  PhysicsWorld& w = engine->service<PhysicsWorld>();
  LayerMask all = LayerMask::Everything(), noGlass = LayerMask{~(1u << kGlass)};
  struct Case {
    const char* what;
    float length;
    LayerMask mask;
    QueryTriggers triggers;
    int count;
  };
  const Case cases[] = {
      {"short of the door", 2.5f, all, QueryTriggers::Ignore, 0},
      {"through the door", 4.f, all, QueryTriggers::Ignore, 2},
      {"through the zone, ignored", 6.f, all, QueryTriggers::Ignore, 2},
      {"through the zone, counted", 6.f, all, QueryTriggers::Collide, 3},
      {"through the glass", 8.f, all, QueryTriggers::Ignore, 3},
      {"the glass masked out", 8.f, noGlass, QueryTriggers::Ignore, 2},
      {"through the quads", 12.f, all, QueryTriggers::Ignore, 5},
      {"to the far wall", 20.f, all, QueryTriggers::Ignore, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(w.CountCrossings({0, 1, 0}, {0, 0, 1}, c.length, c.mask, c.triggers), c.count)
        << c.what;
  // Bad input counts nothing and says so once.
  float nan = std::nanf("");
  EXPECT_EQ(w.CountCrossings({0, 1, 0}, {0, 0, 0}, 10, all, QueryTriggers::Ignore), 0);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(w.CountCrossings({nan, 1, 0}, {0, 0, 1}, 10, all, QueryTriggers::Ignore), 0);
  EXPECT_EQ(log->CountLevel(LogLevel::Warning), 1);
}

TEST_F(RayTest, BadInputGivesNoHitAndOneLogLine) {
  level.Box("Target", {0, 1, 10}, {2, 2, 1});
  float nan = std::nanf("");
  RaycastHit hit;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 0}, hit, 20));          // no direction
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 0));           // no length
    EXPECT_FALSE(Physics::SphereCast({0, 1, 0}, 0.5f, {0, 0, 0}, hit, 5));  // no direction
    EXPECT_FALSE(Physics::Raycast({nan, 1, 0}, {0, 0, 1}, hit, 20));
  }
  EXPECT_EQ(log->CountLevel(LogLevel::Warning), 1);
  // Degenerate shapes: an empty mesh, a mesh of one repeated point, out-of-range indices and a
  // box of no size take no part and do not stop the world.
  auto* empty = engine->CreateObject("Empty")->AddComponent<MeshCollider>();
  auto* point = engine->CreateObject("Point")->AddComponent<MeshCollider>();
  point->SetMesh({{0, 1, 3}, {0, 1, 3}, {0, 1, 3}}, {0, 1, 2, 0, 1, 7});
  level.Box("Flat", {0, 1, 4}, {0, 0, 0});
  (void)empty;
  Frames(3);
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.gameObject->name, "Target");
  EXPECT_EQ(Errors(), 0);
}

}  // namespace
}  // namespace wh::test
