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

TEST_F(RayTest, Smoke) {
  GameObject* target = level.Box("Target", {0, 1, 10}, {2, 2, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 100));
  EXPECT_EQ(hit.gameObject.get(), target);
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
}

}  // namespace
}  // namespace wh::test
