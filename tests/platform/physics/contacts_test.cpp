#include <gtest/gtest.h>

#include <vector>

#include "platform/physics/character_controller.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "support/engine_fixture.h"
#include "support/physics_level.h"

namespace wh::test {
namespace {

// Records the contacts its object hears.
struct ContactLog : Component {
  struct Entry {
    std::string kind, other;
    Vec3 relativeVelocity;
  };
  std::vector<Entry> entries;
  bool throwOnCollision = false;
  void OnTriggerEnter(Collider& other) override { entries.push_back({"enter", other.name(), {}}); }
  void OnTriggerExit(Collider& other) override { entries.push_back({"exit", other.name(), {}}); }
  void OnCollisionEnter(const Collision& c) override {
    entries.push_back({"collision", c.gameObject->name, c.relativeVelocity});
    if (throwOnCollision) throw std::runtime_error("boom");
  }
  int Count(const std::string& kind) const {
    int n = 0;
    for (auto& e : entries) n += e.kind == kind;
    return n;
  }
};

class ContactTest : public EngineTest {
 protected:
  PhysicsLevel level{*engine};
};

TEST_F(ContactTest, DroppedBoxRaisesOneCollisionStartWithImpactSpeed) {
  GameObject* floor = level.Slab("Floor", -5, 5, -5, 5, 0);
  auto* floorLog = floor->AddComponent<ContactLog>();
  // From 1 unit up (bottom face at 1): it lands at about sqrt(2 g h) = 4.43 units per second.
  Rigidbody* crate = level.Crate("Crate", {0, 1.5f, 0}, {1, 1, 1});
  auto* crateLog = crate->gameObject()->AddComponent<ContactLog>();
  Seconds(3);
  ASSERT_EQ(crateLog->Count("collision"), 1);
  ASSERT_EQ(floorLog->Count("collision"), 1);
  EXPECT_EQ(crateLog->entries[0].other, "Floor");
  EXPECT_EQ(floorLog->entries[0].other, "Crate");
  float speed = crateLog->entries[0].relativeVelocity.magnitude();
  EXPECT_GT(speed, 2.f);
  EXPECT_NEAR(speed, std::sqrt(2 * 9.81f * 1.f), 0.35f);
  // Seen from the floor the crate comes down; from the crate the floor comes up.
  EXPECT_LT(floorLog->entries[0].relativeVelocity.y, 0);
  EXPECT_GT(crateLog->entries[0].relativeVelocity.y, 0);
  // It rests on the floor, its pose written back to the transform.
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
  EXPECT_TRUE(crate->isSleeping() || crate->velocity().magnitude() < 0.05f);
}

TEST_F(ContactTest, KinematicBodyFollowsTransformAndFallsWhenReleased) {
  level.Slab("Floor", -5, 5, -5, 5, 0);
  Rigidbody* item = level.Crate("Item", {0, 2, 0}, {0.3f, 0.3f, 0.3f});
  item->isKinematic = true;  // held in the hand
  Seconds(1);
  EXPECT_NEAR(item->transform().position().y, 2, 1e-4f);
  item->transform().SetPosition({1, 1.5f, 1});
  Seconds(0.5f);
  EXPECT_NEAR(item->transform().position().x, 1, 1e-4f);
  EXPECT_NEAR(item->transform().position().y, 1.5f, 1e-4f);
  item->isKinematic = false;  // dropped
  Seconds(2);
  EXPECT_NEAR(item->transform().position().y, 0.15f, 0.03f);
  EXPECT_NEAR(item->transform().position().x, 1, 0.05f);
}

TEST_F(ContactTest, WalkingThroughTriggerZoneRaisesOneEnterAndOneExit) {
  level.Slab("Floor", -5, 5, -5, 15, 0);
  GameObject* zone = level.Trigger("Zone", {0, 1, 5}, {4, 2, 1});
  auto* zoneLog = zone->AddComponent<ContactLog>();
  CharacterController* cc = level.Capsule("Player", {0, 0, 0});
  auto* playerLog = cc->gameObject()->AddComponent<ContactLog>();
  for (int i = 0; i < 60 * 5; ++i) {
    Frames(1);
    cc->SimpleMove({0, 0, 3});
    if (i == 60 * 2) {
      // Half way: inside the zone, entered once.
      ASSERT_EQ(zoneLog->Count("enter"), 1);
      EXPECT_EQ(zoneLog->Count("exit"), 0);
    }
  }
  EXPECT_GT(cc->footPosition().z, 8);
  EXPECT_EQ(zoneLog->Count("enter"), 1);
  EXPECT_EQ(zoneLog->Count("exit"), 1);
  EXPECT_EQ(playerLog->Count("enter"), 1);
  EXPECT_EQ(playerLog->Count("exit"), 1);
  ASSERT_FALSE(zoneLog->entries.empty());
  EXPECT_EQ(zoneLog->entries[0].other, "Player");
  EXPECT_EQ(playerLog->entries[0].other, "Zone");
  // The zone does not block the walk and nothing else touched it.
  EXPECT_EQ(zoneLog->entries.size(), 2u);
}

TEST_F(ContactTest, LayerMatrixAndErrorsInCallbacks) {
  constexpr int kDebris = 10;
  level.Slab("Floor", -5, 5, -5, 5, 0);
  Rigidbody* ghost = level.Crate("Ghost", {-2, 1.5f, 0}, {1, 1, 1});
  ghost->gameObject()->layer = kDebris;
  Physics::IgnoreLayerCollision(kDebris, 0);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(0, kDebris));
  Rigidbody* crate = level.Crate("Crate", {2, 1.5f, 0}, {1, 1, 1});
  auto* failing = crate->gameObject()->AddComponent<ContactLog>();
  failing->throwOnCollision = true;
  auto* after = crate->gameObject()->AddComponent<ContactLog>();
  Seconds(1);
  // The ignored pair never met: the ghost fell through the floor.
  EXPECT_LT(ghost->transform().position().y, -1);
  // A failing callback is logged and the next component still hears the collision.
  EXPECT_EQ(after->Count("collision"), 1);
  EXPECT_EQ(Errors(), 1);
  EXPECT_TRUE(log->Contains("OnCollisionEnter"));
}

}  // namespace
}  // namespace wh::test
