#include <gtest/gtest.h>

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
