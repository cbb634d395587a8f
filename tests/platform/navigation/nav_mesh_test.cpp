#include <gtest/gtest.h>

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_cache.h"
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
  // Out in the void where no polygon is near at all, and so far out that Detour's cell and
  // distance arithmetic would overflow.
  EXPECT_FALSE(NavMesh::SamplePosition({100, 0, 100}, untouched, 2));
  EXPECT_FALSE(NavMesh::SamplePosition({1e20f, 0, 3}, untouched, 2));
  std::vector<Vec3> corners;
  EXPECT_FALSE(NavMesh::CalculatePath({3, 0, 3}, {3, 0, -1e30f}, corners));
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
  NavMeshCache::Tiles built = nav().tileData();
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
  EXPECT_EQ(nav().tileData(), built);

  // Other settings make another mesh under another name.
  Restart(true);
  TwoRooms();
  Make("Nav")->AddComponent<NavMeshSettings>()->agentRadius = 0.6f;
  ASSERT_TRUE(nav().Ensure());
  EXPECT_FALSE(nav().info().fromCache);
  EXPECT_NE(nav().info().cacheFile, first.cacheFile);
}

// A house of 40 rooms is many tiles: a path crosses them from one corner to the other and back,
// and a wall moved in one room rebuilds only the tiles around it, giving the mesh a fresh
// build would.
TEST_F(NavMeshTest, LargeLevelsAreTiledAndRebuiltWhereTheyChange) {
  PhysicsLevel level(*engine);
  level.Rooms(10, 4);  // 60 x 24 m
  ASSERT_TRUE(nav().Ensure());
  const int tiles = nav().info().tiles;
  EXPECT_GE(tiles, 8);
  EXPECT_EQ(nav().info().tilesBuilt, nav().info().tiles);
  std::vector<Vec3> corners;
  struct Trip {
    Vec3 from, to;
  } trips[] = {{{1, 0, 1}, {59, 0, 23}},
               {{59, 0, 23}, {1, 0, 1}},
               {{1, 0, 23}, {59, 0, 1}},
               {{31, 0, 13}, {5, 0, 20}}};
  for (const Trip& t : trips) {
    ASSERT_TRUE(NavMesh::CalculatePath(t.from, t.to, corners));
    EXPECT_LT(Distance(corners.back(), t.to), 0.1f) << t.to.x << ", " << t.to.z;
    EXPECT_GT(corners.size(), 4u);  // through doorways, not across walls
  }
  // A crate in room (1, 1): the tiles it reaches into are built again, the others kept.
  level.Box("Crate", {9, 0.5f, 9}, {1, 1, 1});
  ASSERT_TRUE(nav().Ensure());
  EXPECT_GE(nav().info().tilesBuilt, 1);
  EXPECT_LE(nav().info().tilesBuilt, 4);
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition({9, 0, 9}, hit, 2));
  EXPECT_GT(Distance(hit.position, {9, 0, 9}), 0.7f);  // pushed off the crate
  const NavMeshCache::Tiles patched = nav().tileData();
  // The same level built from nothing gives the same tiles.
  Restart();
  PhysicsLevel fresh(*engine);
  fresh.Rooms(10, 4);
  fresh.Box("Crate", {9, 0.5f, 9}, {1, 1, 1});
  ASSERT_TRUE(nav().Ensure());
  EXPECT_EQ(nav().info().tilesBuilt, tiles);
  EXPECT_TRUE(nav().tileData() == patched);
}

// A cache file's tile, as Detour lays it out, to be tampered with.
struct TileLayout {
  explicit TileLayout(std::vector<unsigned char>& d) : data(d) {
    std::memcpy(&h, d.data(), sizeof h);
    size_t at = dtAlign4(sizeof(dtMeshHeader));
    auto take = [&](size_t& field, size_t bytes) {
      field = at;
      at += dtAlign4(int(bytes));
    };
    take(verts, 12 * h.vertCount);
    take(polys, sizeof(dtPoly) * h.polyCount);
    take(links, sizeof(dtLink) * h.maxLinkCount);
    take(detailMeshes, sizeof(dtPolyDetail) * h.detailMeshCount);
    take(detailVerts, 12 * h.detailVertCount);
    take(detailTris, 4 * h.detailTriCount);
    take(bvTree, sizeof(dtBVNode) * h.bvNodeCount);
  }
  template <class T>
  void Edit(size_t offset, void (*change)(T&, const dtMeshHeader&)) {
    T v;
    std::memcpy(&v, data.data() + offset, sizeof v);
    change(v, h);
    std::memcpy(data.data() + offset, &v, sizeof v);
  }
  std::vector<unsigned char>& data;
  dtMeshHeader h;
  size_t verts, polys, links, detailMeshes, detailVerts, detailTris, bvTree;
};

// Damaged files, files that pass the header's checks but would make Detour read out of bounds,
// and things that are no file at all: each is one warning naming the file, and the mesh is
// built again.
TEST_F(NavMeshTest, HostileCacheFilesAreRefusedAndTheMeshRebuilt) {
  Restart(true);
  TwoRooms();
  ASSERT_TRUE(nav().Ensure());
  const std::string file = nav().info().cacheFile;
  const unsigned long long hash = nav().info().hash;
  const NavMeshCache::Tiles built = nav().tileData();
  using Tamper = std::function<void(TileLayout&)>;
  struct Case {
    const char* name;
    Tamper tamper;
  } tiles[] = {
      {"vertex index out of range",
       [](TileLayout& t) {
         t.Edit<dtPoly>(t.polys, [](dtPoly& p, const dtMeshHeader&) { p.verts[1] = 0xfff0; });
       }},
      {"seven vertices in a polygon",
       [](TileLayout& t) {
         t.Edit<dtPoly>(t.polys, [](dtPoly& p, const dtMeshHeader&) { p.vertCount = 7; });
       }},
      {"neighbour out of range",
       [](TileLayout& t) {
         t.Edit<dtPoly>(t.polys + sizeof(dtPoly), [](dtPoly& p, const dtMeshHeader& h) {
           p.neis[0] = static_cast<unsigned short>(h.polyCount + 5);
         });
       }},
      {"off-mesh polygon among ground ones",
       [](TileLayout& t) {
         t.Edit<dtPoly>(t.polys, [](dtPoly& p, const dtMeshHeader&) { p.setType(1); });
       }},
      {"detail vertices out of range",
       [](TileLayout& t) {
         t.Edit<dtPolyDetail>(t.detailMeshes, [](dtPolyDetail& d, const dtMeshHeader& h) {
           d.vertBase = unsigned(h.detailVertCount);
           d.vertCount = 4;
         });
       }},
      {"detail mesh without triangles",
       [](TileLayout& t) {
         t.Edit<dtPolyDetail>(t.detailMeshes,
                              [](dtPolyDetail& d, const dtMeshHeader&) { d.triCount = 0; });
       }},
      {"detail mesh without a boundary edge",
       [](TileLayout& t) {
         dtPolyDetail d;
         std::memcpy(&d, t.data.data() + t.detailMeshes, sizeof d);
         for (unsigned k = 0; k < d.triCount; ++k)
           t.data[t.detailTris + (d.triBase + k) * 4 + 3] = 0;
       }},
      {"detail triangle vertex out of range",
       [](TileLayout& t) {
         t.Edit<unsigned char>(t.detailTris,
                               [](unsigned char& c, const dtMeshHeader&) { c = 250; });
       }},
      {"tree leaf out of range",
       [](TileLayout& t) {
         t.Edit<dtBVNode>(t.bvTree, [](dtBVNode& n, const dtMeshHeader& h) { n.i = h.polyCount; });
       }},
      {"tree escape beyond its end",
       [](TileLayout& t) {
         t.Edit<dtBVNode>(t.bvTree,
                          [](dtBVNode& n, const dtMeshHeader& h) { n.i = -h.bvNodeCount - 1; });
       }},
      {"bounds that are not numbers",
       [](TileLayout& t) {
         t.Edit<dtMeshHeader>(
             0, [](dtMeshHeader& h, const dtMeshHeader&) { h.bmin[0] = std::nanf(""); });
       }},
      {"counts that do not match the size",
       [](TileLayout& t) {
         t.Edit<dtMeshHeader>(0, [](dtMeshHeader& h, const dtMeshHeader&) { h.vertCount += 3; });
       }},
      {"tile moved out of the level",
       [](TileLayout& t) {
         t.Edit<dtMeshHeader>(0, [](dtMeshHeader& h, const dtMeshHeader&) { h.x = 3; });
       }},
      {"tile of another layer",
       [](TileLayout& t) {
         t.Edit<dtMeshHeader>(0, [](dtMeshHeader& h, const dtMeshHeader&) { h.layer = 1; });
       }},
      {"tile whose bounds are not its place in the grid",
       [](TileLayout& t) {
         t.Edit<dtMeshHeader>(0, [](dtMeshHeader& h, const dtMeshHeader&) {
           h.bmin[0] += 5;
           h.bmax[0] += 5;
         });
       }},
  };
  auto expectRebuilt = [&](const std::string& what) {
    SCOPED_TRACE(what);
    Restart(true);
    log->lines.clear();
    TwoRooms();
    ASSERT_TRUE(nav().Ensure());
    EXPECT_FALSE(nav().info().fromCache);
    EXPECT_EQ(nav().tileData(), built);
    EXPECT_EQ(log->CountLevel(LogLevel::Warning), 1);
    EXPECT_TRUE(log->Contains(file));
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({3, 0, 3}, hit, 1));
  };
  auto writeFile = [&](const std::vector<unsigned char>& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  for (const Case& c : tiles) {
    NavMeshCache::Tiles damaged = built;
    TileLayout layout(damaged[0]);
    c.tamper(layout);
    writeFile(NavMeshCache::Encode(hash, damaged));  // a checksum that matches the damage
    expectRebuilt(c.name);
    // The rebuild put a good file back.
    std::string why;
    EXPECT_EQ(NavMeshCache::Read(file, hash, why), built) << why;
  }
  // What follows the header, framed by a header of `version` whose checksum matches it.
  auto writeBody = [&](unsigned version, const std::vector<unsigned char>& body) {
    std::vector<unsigned char> bytes = NavMeshCache::Encode(hash, built);
    unsigned long long sum = 1469598103934665603ull, size = body.size();
    for (unsigned char c : body) sum = (sum ^ c) * 1099511628211ull;
    bytes.resize(32);
    std::memcpy(bytes.data() + 4, &version, 4);
    std::memcpy(bytes.data() + 16, &sum, 8);
    std::memcpy(bytes.data() + 24, &size, 8);
    bytes.insert(bytes.end(), body.begin(), body.end());
    writeFile(bytes);
  };
  // The list of tiles itself: a tile twice in one place, a count or a size beyond the end,
  // bytes left over, no tiles.
  NavMeshCache::Tiles twice = built;
  twice.push_back(built[0]);
  writeFile(NavMeshCache::Encode(hash, twice));
  expectRebuilt("one tile twice");
  using Body = std::vector<unsigned char>;
  const Body encoded = NavMeshCache::Encode(hash, built);
  const Body body(encoded.begin() + 32, encoded.end());
  struct BodyCase {
    const char* name;
    void (*change)(Body&);
  } bodies[] = {
      {"more tiles than the file holds", [](Body& b) { b[0] = 0xff, b[1] = 0xff; }},
      {"a tile longer than the file", [](Body& b) { b[4] = 0xff, b[5] = 0xff, b[6] = 0xff; }},
      {"bytes after the last tile",
       [](Body& b) {
         b.insert(b.end(), {1, 2, 3, 4});
       }},
      {"no tiles at all", [](Body& b) { b.assign(4, 0); }},
      {"a count cut short", [](Body& b) { b.resize(2); }},
  };
  for (const BodyCase& c : bodies) {
    Body changed = body;
    c.change(changed);
    writeBody(2, changed);
    expectRebuilt(c.name);
  }
  // A file of the format before tiles (version 1, one bare tile) is refused, and the mesh
  // rebuilt and stored in the new format under the same name.
  writeBody(1, built[0]);
  expectRebuilt("the format before tiles");
  EXPECT_TRUE(log->Contains("of version 1, not 2"));
  {
    std::string why;
    EXPECT_EQ(NavMeshCache::Read(file, hash, why), built) << why;
  }
  // Damage the header's checksum catches, and a file cut short.
  namespace fs = std::filesystem;
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(200);
    f.write("garbage!", 8);
  }
  expectRebuilt("bytes overwritten");
  fs::resize_file(file, 100);
  expectRebuilt("a file cut short");
  // Not a file at all.
  fs::remove(file);
  fs::create_directory(file);
  expectRebuilt("a directory");
  fs::remove(file);
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  expectRebuilt("a FIFO, never waited on");
  fs::remove(file);
  writeFile(NavMeshCache::Encode(hash, built));
  fs::resize_file(file, NavMeshCache::kMaxBytes + 1);
  expectRebuilt("a file over the size cap");
  fs::remove(file);
  // The cache folder is a file: nothing can be stored, the mesh is built every time.
  fs::remove_all(fs::path(file).parent_path());
  std::ofstream(fs::path(file).parent_path().string(), std::ios::binary) << "x";
  expectRebuilt("a file in the cache folder's place");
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
