#include <gtest/gtest.h>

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
