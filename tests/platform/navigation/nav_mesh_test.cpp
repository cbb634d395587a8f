#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/navigation/nav_mesh.h"
#include "support/engine_fixture.h"
#include "support/physics_level.h"

namespace wh::test {
namespace {

class NavMeshTest : public EngineTest {
 protected:
  NavigationWorld& nav() { return engine->service<NavigationWorld>(); }
  void TwoRooms() { PhysicsLevel(*engine).Rooms(2, 1); }
};

TEST_F(NavMeshTest, NearestPointSnapsWithinRadiusAndNotBeyond) {
  TwoRooms();
  NavMeshHit hit;
  // Half a unit above the floor of room 0: the point below it.
  ASSERT_TRUE(NavMesh::SamplePosition({3, 0.5f, 3}, hit, 1));
  EXPECT_TRUE(hit.hit);
  EXPECT_NEAR(hit.position.x, 3, 1e-3f);
  EXPECT_NEAR(hit.position.z, 3, 1e-3f);
  EXPECT_NEAR(hit.position.y, 0, 0.15f);
  EXPECT_NEAR(hit.distance, 0.5f, 0.15f);
  // Inside a wall: the nearest walkable point, kept the agent's radius from the wall.
  ASSERT_TRUE(NavMesh::SamplePosition({6, 0, 1}, hit, 1));
  EXPECT_GT(std::fabs(hit.position.x - 6), 0.3f);
  EXPECT_LT(hit.distance, 1);
  // Far above the level, beyond the radius: no point, and the hit is left as it was.
  NavMeshHit untouched;
  untouched.position = {7, 7, 7};
  EXPECT_FALSE(NavMesh::SamplePosition({3, 5, 3}, untouched, 1));
  EXPECT_EQ(untouched.position, Vec3(7, 7, 7));
  // Out in the void where no polygon is near at all.
  EXPECT_FALSE(NavMesh::SamplePosition({100, 0, 100}, untouched, 2));
}

TEST_F(NavMeshTest, DoorsAndTriggersAreNotPartOfTheMesh) {
  PhysicsLevel level(*engine);
  level.Rooms(2, 1);
  // A closed door fills the doorway (x = 6, z from 2 to 3.2), and a trigger sits in room 1.
  GameObject* door = level.Box("Door", {6, 1.5f, 2.6f}, {0.1f, 3, 1.2f});
  door->AddComponent<NavMeshModifier>();
  level.Trigger("Zone", {9, 1, 3}, {2, 2, 2});
  std::vector<Vec3> corners;
  ASSERT_TRUE(NavMesh::CalculatePath({1, 0, 5}, {11, 0, 5}, corners));
  EXPECT_NEAR(corners.back().x, 11, 0.05f);
  EXPECT_NEAR(corners.back().z, 5, 0.05f);
  // The same by layer.
  engine->Destroy(door->GetComponent<NavMeshModifier>());
  Frames(1);
  door->layer = 12;
  auto* settings = Make("Nav")->AddComponent<NavMeshSettings>();
  settings->excludeLayers = LayerMask::Of(12);
  Frames(1);
  ASSERT_TRUE(NavMesh::CalculatePath({1, 0, 5}, {11, 0, 5}, corners));
  EXPECT_NEAR(corners.back().x, 11, 0.05f);
  // Counted as geometry, the door closes the only doorway: the path ends in room 0.
  settings->excludeLayers = {};
  settings->SetEnabled(false);
  settings->SetEnabled(true);
  ASSERT_TRUE(NavMesh::CalculatePath({1, 0, 5}, {11, 0, 5}, corners));
  EXPECT_LT(corners.back().x, 6);
}

TEST_F(NavMeshTest, CacheGivesSameMeshFromFile) {
  Restart(true);
  TwoRooms();
  ASSERT_TRUE(nav().Ensure());
  NavigationWorld::Info first = nav().info();
  std::vector<unsigned char> built = nav().meshData();
  EXPECT_FALSE(first.fromCache);
  ASSERT_FALSE(first.cacheFile.empty());
  EXPECT_TRUE(std::filesystem::exists(first.cacheFile));
  EXPECT_EQ(first.cacheFile.rfind(data.path(), 0), 0u);

  Restart(true);  // a new run of the game, same data folder
  TwoRooms();
  ASSERT_TRUE(nav().Ensure());
  EXPECT_TRUE(nav().info().fromCache);
  EXPECT_EQ(nav().info().cacheFile, first.cacheFile);
  EXPECT_EQ(nav().info().polygons, first.polygons);
  EXPECT_EQ(nav().meshData(), built);

  // Other settings make another mesh under another name.
  Restart(true);
  TwoRooms();
  Make("Nav")->AddComponent<NavMeshSettings>()->agentRadius = 0.6f;
  ASSERT_TRUE(nav().Ensure());
  EXPECT_FALSE(nav().info().fromCache);
  EXPECT_NE(nav().info().cacheFile, first.cacheFile);
}

TEST_F(NavMeshTest, DamagedCacheIsRebuiltWithOneWarning) {
  Restart(true);
  TwoRooms();
  ASSERT_TRUE(nav().Ensure());
  std::string file = nav().info().cacheFile;
  std::vector<unsigned char> built = nav().meshData();
  for (int damage = 0; damage < 2; ++damage) {
    {
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      if (damage == 0) {
        f.seekp(200);
        f.write("garbage!", 8);
      } else {
        f.close();
        std::filesystem::resize_file(file, 100);
      }
    }
    Restart(true);
    log->lines.clear();
    TwoRooms();
    ASSERT_TRUE(nav().Ensure());
    EXPECT_FALSE(nav().info().fromCache);
    EXPECT_EQ(nav().meshData(), built);
    EXPECT_EQ(log->CountLevel(LogLevel::Warning), 1);
  }
}

TEST_F(NavMeshTest, NoDataFolderMeansNoCache) {
  TwoRooms();
  ASSERT_TRUE(nav().Ensure());
  EXPECT_TRUE(nav().info().cacheFile.empty());
  EXPECT_TRUE(std::filesystem::is_empty(data.path()));
}

TEST_F(NavMeshTest, EmptyOrDegenerateGeometryGivesNoMeshAndOneLine) {
  NavMeshHit hit;
  std::vector<Vec3> corners;
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 5));  // nothing at all
  EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 1}, corners));
  Make("Quad")->AddComponent<MeshCollider>()->SetMesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 1, 2});
  Frames(1);
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 5));
  EXPECT_LE(log->CountLevel(LogLevel::Warning) + log->CountLevel(LogLevel::Error), 2);
  EXPECT_FALSE(NavMesh::SamplePosition({std::nanf(""), 0, 0}, hit, 5));
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, std::nanf("")));
  EXPECT_EQ(Errors(), 0);
}

}  // namespace
}  // namespace wh::test
