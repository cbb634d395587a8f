#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/registry.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "support/engine_fixture.h"
#include "support/physics_level.h"

namespace wh::test {
namespace {

class AgentTest : public EngineTest {
 protected:
  NavMeshAgent* Spawn(Vec3 at) {
    GameObject* o = Make("Enemy");
    o->transform.SetPosition(at);
    agent = o->AddComponent<NavMeshAgent>();
    agent->speed = 2.f;
    agent->stoppingDistance = 0.5f;
    agent->angularSpeed = 360.f;
    return agent;
  }
  PhysicsLevel level{*engine};
  NavMeshAgent* agent = nullptr;
};

TEST_F(AgentTest, ReachesTargetInOtherRoomThroughDoorwayAndStops) {
  level.Rooms(2, 1);
  // A closed door in the doorway is walked into, not around.
  level.Box("Door", {6, 1.5f, 2.6f}, {0.1f, 3, 1.2f})->AddComponent<NavMeshModifier>();
  Spawn({1, 0, 5});
  const Vec3 target{11, 0, 5};
  ASSERT_TRUE(agent->SetDestination(target));
  EXPECT_GT(agent->remainingDistance(), Distance({1, 0, 5}, target));  // it bends
  bool crossed = false;
  float fastest = 0;
  for (int i = 0; i < 60 * 15; ++i) {
    Vec3 before = agent->transform().position();
    Frames(1);
    Vec3 now = agent->transform().position();
    fastest = std::max(fastest, agent->velocity().magnitude());
    if (before.x < 6 && now.x >= 6) {
      crossed = true;
      EXPECT_GT(now.z, 2.f);  // through the doorway
      EXPECT_LT(now.z, 3.2f);
    }
  }
  EXPECT_TRUE(crossed);
  Vec3 end = agent->transform().position();
  EXPECT_LE(Distance(end, target), agent->stoppingDistance + 0.05f);
  EXPECT_GT(Distance(end, target), agent->stoppingDistance - 0.1f);  // stopped, not walked on
  EXPECT_NEAR(fastest, agent->speed, 0.05f);
  EXPECT_NEAR(agent->velocity().magnitude(), 0, 1e-4f);
  EXPECT_LE(agent->remainingDistance(), agent->stoppingDistance + 0.05f);
  // It faces the way it last walked: towards +x, roughly.
  EXPECT_GT((agent->transform().rotation() * Vec3::forward()).x, 0.7f);
}

// A floor with a flight of five 0.2 steps up to a landing at 1.0 (x 0..4) and a 20 degree ramp
// (x 6..10), both rising along +z from z = 4.
class StairsTest : public AgentTest {
 protected:
  void SetUp() override {
    level.Slab("Floor", -2, 12, -2, 14, 0);
    for (int k = 0; k < 5; ++k) {
      float top = 0.2f * (k + 1);
      level.Slab("Step" + std::to_string(k), 0, 4, 4 + 0.5f * k, 10, top, top);
    }
    level.Ramp("Ramp", 8, 4, 20, 4, 6);
  }
  // Walks to `target` until it counts as arrived; false when it never does within 20 s.
  bool WalkTo(Vec3 target) {
    if (!agent->SetDestination(target)) return false;
    for (int i = 0; i < 60 * 20; ++i) {
      if (agent->ArrivedAt(target)) return true;
      Frames(1);
    }
    return false;
  }
};

TEST_F(StairsTest, WayPointsAboveTheFloorOnStepsAndRampsAreArrivedAt) {
  Spawn({5, 0, 1});
  const float ramp = 20 * kDeg2Rad;
  struct Case {
    const char* name;
    Vec3 point;   // where the way point is
    float floor;  // height of the walkable surface under it
  } cases[] = {
      {"on the floor, 0.5 up", {5, 0.5f, 0}, 0},
      {"on the third step, 0.5 up", {2, 1.1f, 5.25f}, 0.6f},
      {"on the landing, 0.5 up", {2, 1.5f, 8.5f}, 1.0f},
      {"halfway up the ramp, 0.5 up",
       {8, 3 * std::sin(ramp) + 0.5f, 4 + 3 * std::cos(ramp)},
       3 * std::sin(ramp)},
      {"at the foot of the ramp, on the floor", {8, 0, 2}, 0},
      {"back on the floor, 1 up", {-1, 1, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(agent->ArrivedAt(c.point));
    ASSERT_TRUE(WalkTo(c.point));
    Vec3 at = agent->transform().position();
    float flat = Distance(Vec3{at.x, 0, at.z}, Vec3{c.point.x, 0, c.point.z});
    EXPECT_NEAR(flat, agent->stoppingDistance, 0.1f);  // halts short, does not walk on
    EXPECT_NEAR(at.y, c.floor, 0.15f);
    // The way-point stop: sent to where she stands, she is still there.
    ASSERT_TRUE(agent->SetDestination(at));
    Frames(10);
    EXPECT_TRUE(agent->ArrivedAt(c.point));
  }
}

TEST_F(StairsTest, NearAsTheCrowFliesButUpTheStairsIsNotArrived) {
  // Beside the landing on the floor, the way point on the landing's edge above her: 1.2 away
  // through the air, a walk round by the steps.
  Spawn({-0.4f, 0, 8.5f});
  agent->stoppingDistance = 1.5f;
  Frames(1);
  const Vec3 up{0.4f, 1.0f, 8.5f};
  EXPECT_LT(Distance(agent->transform().position(), up), agent->stoppingDistance);
  EXPECT_FALSE(agent->ArrivedAt(up));
  ASSERT_TRUE(WalkTo(up));
  EXPECT_GT(agent->transform().position().y, 0.5f);  // she went up
  // A point with no mesh near counts as the crow flies.
  const Vec3 void_{50, 0, 50};
  EXPECT_FALSE(agent->ArrivedAt(void_));
  agent->transform().SetPosition({50, 0, 50.5f});
  EXPECT_TRUE(agent->ArrivedAt(void_));
}

TEST_F(AgentTest, DisabledAgentDropsDestinationAndStopsWhereItIs) {
  level.Rooms(2, 1);
  Spawn({1, 0, 5});
  agent->SetEnabled(false);
  EXPECT_FALSE(agent->SetDestination({5, 0, 5}));
  agent->SetEnabled(true);
  Frames(60);
  EXPECT_NEAR(agent->transform().position().x, 1, 1e-4f);  // the dropped one is not walked

  ASSERT_TRUE(agent->SetDestination({5, 0, 5}));
  Frames(30);
  Vec3 mid = agent->transform().position();
  EXPECT_GT(mid.x, 1.5f);
  agent->SetEnabled(false);
  Frames(60);
  EXPECT_EQ(agent->transform().position(), mid);
  EXPECT_EQ(agent->velocity(), Vec3{});
  // Enabled again it stays until sent somewhere.
  agent->SetEnabled(true);
  Frames(30);
  EXPECT_EQ(agent->transform().position(), mid);
}

TEST_F(AgentTest, MoveToOperationTakesAnObject) {
  level.Rooms(2, 1);
  Spawn({1, 0, 5});
  GameObject* mark = Make("Mark");
  mark->transform.SetPosition({4, 0, 1});
  ASSERT_TRUE(TypeRegistry::Call(agent, "MoveTo", Arg{Ref<GameObject>(mark)}));
  Seconds(5);
  EXPECT_LE(Distance(agent->transform().position(), {4, 0, 1}), 0.55f);
}

TEST_F(AgentTest, TeleportedAgentFindsItsWayFromTheNewPlace) {
  level.Rooms(2, 1);
  Spawn({1, 0, 5});
  ASSERT_TRUE(agent->SetDestination({4, 0, 5}));
  Frames(10);
  agent->transform().SetPosition({11, 0, 1});  // put at its spawn point by game code
  Seconds(10);
  EXPECT_LE(Distance(agent->transform().position(), {4, 0, 5}), 0.55f);
}

TEST_F(AgentTest, BadTargetsAreRefused) {
  level.Rooms(2, 1);
  Spawn({1, 0, 5});
  EXPECT_FALSE(agent->SetDestination({std::nanf(""), 0, 0}));
  EXPECT_FALSE(agent->SetDestination({100, 0, 100}));  // nowhere near the mesh
  EXPECT_FALSE(agent->hasPath());
  Frames(10);
  EXPECT_EQ(agent->transform().position(), Vec3(1, 0, 5));
  EXPECT_LE(log->CountLevel(LogLevel::Warning), 1);
}

}  // namespace
}  // namespace wh::test
