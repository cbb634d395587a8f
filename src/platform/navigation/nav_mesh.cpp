/*
 * Builds a walkable mesh from the level's static colliders with Recast, tile by tile, and answers
 * nearest-point and path queries on it through Detour. Queries and scene start go through Ensure,
 * which gathers the triangles, hashes them, and then keeps the current mesh, loads one from the
 * cache file, or builds the tiles that changed. Built and loaded tiles alike pass through Adopt,
 * which checks them and swaps in the new mesh only once it is complete. The same object steps the
 * registered agents each frame.
 */
#include "platform/navigation/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_cache.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace wh {

static_assert(sizeof(dtPolyRef) == sizeof(unsigned int), "agents keep 32-bit polygon references");

namespace {

// Part of the geometry hash, and so of the cache file's name.
constexpr unsigned kCacheVersion = 1;

// Running 64-bit hash, one byte at a time by xor and multiply. It depends on order: the same
// values fed in another sequence give another result.
struct Hasher {
  unsigned long long h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void Value(const T& v) {
    // Hashes the object's raw bytes, so T must have no padding and no pointers, or equal values
    // could hash differently. Settings qualifies: six floats and an unsigned, without gaps.
    Bytes(&v, sizeof v);
  }
};

// Build parameters in metres and degrees. The defaults apply when the scene has no enabled
// NavMeshSettings. cs is the cell size on the ground and ch the cell height; exclude is a bit mask
// of layers.
struct Settings {
  float radius = 0.3f, height = 1.8f, climb = 0.4f, slope = 45.f, cs = 0.1f, ch = 0.05f;
  unsigned exclude = 0;
};

Settings SettingsOf(Engine& e) {
  Settings s;
  if (auto* n = e.FindObjectOfType<NavMeshSettings>(); n && n->enabled()) {
    s = {n->agentRadius, n->agentHeight, n->agentClimb,         n->agentSlope,
         n->cellSize,    n->cellHeight,  n->excludeLayers.value};
  }
  // Resolutions too fine would make the build run away; too coarse loses the doorways.
  s.cs = std::clamp(std::isfinite(s.cs) ? s.cs : 0.1f, 0.02f, 1.f);
  s.ch = std::clamp(std::isfinite(s.ch) ? s.ch : 0.05f, 0.01f, 1.f);
  s.radius = std::clamp(std::isfinite(s.radius) ? s.radius : 0.3f, 0.f, 10.f);
  // Depends on the clamped ch above, and climb below depends on this height, so the order of these
  // lines matters. The agent is kept at least three cells tall: 0.15 m with ch at 0.05. Values
  // that are not finite are replaced first because std::clamp would pass a NaN through.
  s.height = std::clamp(std::isfinite(s.height) ? s.height : 1.8f, s.ch * 3, 20.f);
  s.climb = std::clamp(std::isfinite(s.climb) ? s.climb : 0.4f, 0.f, s.height);
  s.slope = std::clamp(std::isfinite(s.slope) ? s.slope : 45.f, 0.f, 89.f);
  return s;
}

// Decides which colliders are not part of the static level: triggers, whatever hangs on a
// rigidbody, characters, excluded layers, and objects marked by a modifier.
bool LeftOut(const Collider* c, const Settings& s) {
  if (c->isTrigger || c->attachedRigidbody() || dynamic_cast<const CharacterController*>(c))
    return true;
  // The shift binds tighter than the &: with exclude 0b100, layer 2 gives 1 and is left out, layer
  // 1 gives 0b10 & 1 = 0 and stays.
  if (s.exclude >> c->gameObject()->layer & 1u) return true;
  // Walks up to the root, so a modifier on a parent leaves out its whole subtree.
  for (GameObject* o = c->gameObject(); o; o = o->parent())
    if (auto* m = o->GetComponent<NavMeshModifier>(); m && m->ignoreFromBuild) return true;
  return false;
}

// A tile is this many cells on a side (12.8 m at the default 0.1 m cells): a few rooms each, so
// that a house builds on several threads and a moved wall rebuilds only the tiles it touches.
constexpr int kTileCells = 128;

// Cells around a tile rasterised with it, so that its edges erode and join as the whole would.
int BorderCells(const Settings& s) {
  // With the defaults this is 3 cells of radius plus 3, so 6 cells, and a tile is rasterised as
  // 128 + 2 * 6 = 140 cells on a side.
  return int(std::ceil(s.radius / s.cs)) + 3;
}

// Outcome of one tile. Empty data with an empty error is a normal result; a non-empty error means
// the build failed and makes Ensure give up the whole mesh.
struct Built {
  std::vector<unsigned char> data;  // empty: nothing walkable in the tile
  std::string error;
};

// Recast's pipeline over one tile of the grid: the triangles `tris` (indices into `verts`) that
// reach into tile (tx, tz) or its border.
Built BuildTile(const std::vector<float>& verts, const std::vector<int>& tris, const Settings& s,
                const NavigationWorld::Grid& g, int tx, int tz) {
  Built out;
  const int nv = int(verts.size() / 3), nt = int(tris.size() / 3);
  if (nt == 0) return out;
  const float tw = kTileCells * s.cs;
  rcConfig cfg{};
  cfg.cs = s.cs;
  cfg.ch = s.ch;
  cfg.walkableSlopeAngle = s.slope;
  // Metres become whole cells, rounded to the strict side: height and radius up, climb down. With
  // 0.05 m cell height, 1.82 m of height is 36.4 and becomes 37 cells, while 0.42 m of climb is
  // 8.4 and becomes 8.
  cfg.walkableHeight = int(std::ceil(s.height / s.ch));
  cfg.walkableClimb = int(std::floor(s.climb / s.ch));
  cfg.walkableRadius = int(std::ceil(s.radius / s.cs));
  // Counted in cells, so the limit stays 12 m whatever the cell size: 120 cells at 0.1 m.
  cfg.maxEdgeLen = int(12.f / s.cs);
  cfg.maxSimplificationError = 1.3f;
  // Both areas are numbers of cells, so they shrink with the cell size: 64 cells are 0.64 square
  // metres at 0.1 m. Smaller isolated regions are dropped, and regions under 400 cells are merged
  // into a neighbour where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  // Detour's own limit of vertices per polygon; dtCreateNavMeshData refuses a larger value.
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = s.cs * 6;
  cfg.detailSampleMaxError = s.ch;
  cfg.tileSize = kTileCells;
  cfg.borderSize = BorderCells(s);
  cfg.width = cfg.height = kTileCells + 2 * cfg.borderSize;
  // The vertical range comes from this tile's triangles alone. The infinite starting values are
  // replaced for certain because a tile without triangles has returned above.
  float ylo = INFINITY, yhi = -INFINITY;
  for (int i : tris) {
    ylo = std::min(ylo, verts[size_t(i) * 3 + 1]);
    yhi = std::max(yhi, verts[size_t(i) * 3 + 1]);
  }
  // The border in metres. The box must grow by it on both sides to agree with cfg.width: at the
  // defaults 0.6 + 12.8 + 0.6 = 14 m, which is 140 cells of 0.1 m.
  const float pad = float(cfg.borderSize) * s.cs;
  cfg.bmin[0] = g.x + float(tx) * tw - pad;
  cfg.bmin[1] = ylo;
  cfg.bmin[2] = g.z + float(tz) * tw - pad;
  cfg.bmax[0] = g.x + float(tx + 1) * tw + pad;
  cfg.bmax[1] = yhi + s.height;  // room to stand on the highest floor
  cfg.bmax[2] = g.z + float(tz + 1) * tw + pad;
  rcContext ctx(false);
  // Recast's objects must go back through its own free functions. One overloaded deleter serves
  // all five types, so every return below releases whatever was allocated.
  struct Free {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
  };
  std::unique_ptr<rcHeightfield, Free> hf(rcAllocHeightfield());
  std::unique_ptr<rcCompactHeightfield, Free> chf(rcAllocCompactHeightfield());
  std::unique_ptr<rcContourSet, Free> cset(rcAllocContourSet());
  std::unique_ptr<rcPolyMesh, Free> pmesh(rcAllocPolyMesh());
  std::unique_ptr<rcPolyMeshDetail, Free> dmesh(rcAllocPolyMeshDetail());
  // Zero is Recast's unwalkable area. Marking changes only triangles within the slope limit; the
  // steeper ones keep 0 but are still rasterised, so walls block.
  std::vector<unsigned char> areas(size_t(nt), 0);
  bool ok =
      hf && chf && cset && pmesh && dmesh &&
      rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
  if (ok) {
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt,
                            areas.data());
    ok = rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *hf,
                              cfg.walkableClimb);
  }
  if (ok) {
    // This runs first because it makes low obstacles such as kerbs and steps walkable where the
    // floor beside them is; the next two then take away spans at a drop and spans without
    // headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
    // Each step reads the result of the one before, and the && chain stops at the first failure.
    // Erosion has to come before the regions: it pulls the walkable area back from walls by the
    // agent's radius, so that an agent can be treated as a point on the finished mesh.
    ok = rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf) &&
         rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) && rcBuildDistanceField(&ctx, *chf) &&
         rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea) &&
         rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset) &&
         rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh) &&
         rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                               *dmesh);
  }
  if (!ok) {
    out.error = fmt::format("Recast could not build tile {}, {}", tx, tz);
    return out;
  }
  if (pmesh->npolys == 0) return out;
  // Sets flag 1 on walkable polygons and 0 on others. The default dtQueryFilter used by the
  // queries passes only polygons with some flag set, so without this line they would find nothing.
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA;
  dtNavMeshCreateParams p{};
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  // Metres here, unlike the cell counts of the same names in cfg.
  p.walkableHeight = s.height;
  p.walkableRadius = s.radius;
  p.walkableClimb = s.climb;
  p.tileX = tx;
  // Detour's tile y is the world's z axis; Adopt and Load compare h.y with a tile's z for the same
  // reason.
  p.tileY = tz;
  p.tileLayer = 0;
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) {
    out.error = fmt::format("Detour could not make tile {}, {} (too many vertices?)", tx, tz);
    return out;
  }
  // Copied so that tiles can be kept, compared and written as plain vectors; Detour's buffer must
  // be released with dtFree.
  out.data.assign(data, data + size);
  dtFree(data);
  return out;
}

// Threads this process may run on, so that a build pinned to two cores uses two.
int Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  // hardware_concurrency() may return 0 when the number is unknown.
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

// Runs `work(i)` for i in [0, n) on up to `threads` threads, this one included.
template <class F>
void Parallel(int n, int threads, F&& work) {
  threads = std::clamp(threads, 1, n);
  std::atomic<int> next{0};
  auto run = [&] {
    // The atomic counter gives each index to exactly one thread, and a thread that finishes early
    // takes the next one, so a slow tile does not hold up the rest.
    for (int i; (i = next.fetch_add(1)) < n;) work(i);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(run);
  run();
  // The threads use `next` and `work` by reference, so they must end before this function returns.
  for (auto& t : pool) t.join();
}

}  // namespace

// ---- settings components ----

void NavMeshSettings::OnEnable() {
  engine().service<NavigationWorld>().SettingsChanged();
}
void NavMeshSettings::OnDisable() {
  if (auto* n = engine().findService<NavigationWorld>()) n->SettingsChanged();
}
void NavMeshSettings::Start() {
  // Built at scene start rather than at the first agent's first step.
  engine().service<NavigationWorld>().Ensure();
}

// ---- the world ----

void NavigationWorld::Deleter::operator()(dtNavMesh* m) const {
  dtFreeNavMesh(m);
}
void NavigationWorld::Deleter::operator()(dtNavMeshQuery* q) const {
  dtFreeNavMeshQuery(q);
}

NavigationWorld::NavigationWorld(Engine& e) : engine_(e) {}
NavigationWorld::~NavigationWorld() = default;

// Logs only the first message for a key; a later one with the same key is dropped even if its text
// differs. Queries can run every frame, so their warnings go through here.
void NavigationWorld::WarnOnce(const std::string& key, const std::string& message) {
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(key);
  Log::Warning("navigation: " + message);
}

void NavigationWorld::Add(NavMeshAgent* a) {
  agents_.push_back(a);
}
// Removes every entry for the agent, and does nothing if it was never added.
void NavigationWorld::Remove(NavMeshAgent* a) {
  agents_.erase(std::remove(agents_.begin(), agents_.end(), a), agents_.end());
}

void NavigationWorld::OnAnimate(float dt, float) {
  // Handles: a step may destroy or add agents. The list is kept: no allocation per frame.
  std::vector<Ref<Component>>& list = stepping_;
  list.assign(agents_.begin(), agents_.end());
  // An agent destroyed by an earlier step gives a null handle and is skipped; one added during the
  // loop is not in the copy and steps from the next frame.
  for (auto& r : list)
    if (auto* a = static_cast<NavMeshAgent*>(r.get()))
      engine_.Guard(a, "NavMeshAgent step", [&] { a->Step(dt); });
  list.clear();
}

// Puts the new mesh and query together in local variables and assigns members only after the last
// check, so on failure the members are untouched and `why` tells the reason. The caller's tiles
// are used up if it moved them in.
bool NavigationWorld::Adopt(std::vector<Tile> tiles, const Grid& g, std::string& why) {
  const float tileWidth = g.width, cellSize = g.cell;
  const int count =
      int(std::count_if(tiles.begin(), tiles.end(), [](const Tile& t) { return !t.data.empty(); }));
  if (count < 1 || tiles.size() > size_t(kMaxTiles)) {
    why = fmt::format("{} tiles with something walkable of {}, not 1 to {}", count, tiles.size(),
                      kMaxTiles);
    return false;
  }
  // Polygon references are 32 bits: what the tiles' index takes, the polygons' cannot.
  dtNavMeshParams params{};
  params.tileWidth = params.tileHeight = tileWidth;
  params.orig[0] = g.x;
  params.orig[2] = g.z;
  params.maxTiles = int(dtNextPow2(unsigned(count)));
  // Tile and polygon numbers share 22 bits of a reference, which leaves Detour the 10 bits it
  // demands for its salt. Five tiles round up to maxTiles 8, which takes 3 bits, so a tile may
  // have 1 << 19 = 524288 polygons.
  params.maxPolys = 1 << (22 - int(dtIlog2(unsigned(params.maxTiles))));
  std::unique_ptr<dtNavMesh, Deleter> mesh(dtAllocNavMesh());
  std::unique_ptr<dtNavMeshQuery, Deleter> query(dtAllocNavMeshQuery());
  // Default reason for the returns below that set none of their own.
  why = "Detour could not make the mesh";
  if (!mesh || !query || dtStatusFailed(mesh->init(&params))) return false;
  int polygons = 0;
  for (const Tile& t : tiles) {
    if (t.data.empty()) continue;
    if (!NavMeshCache::CheckTile(t.data.data(), t.data.size(), why)) return false;
    dtMeshHeader h;
    std::memcpy(&h, t.data.data(), sizeof h);
    // Queries find a tile by its place in the grid and then trust its bounds.
    const float x0 = g.x + float(t.x) * tileWidth, z0 = g.z + float(t.z) * tileWidth;
    // One cell of tolerance absorbs rounding. With g.x at -6.4 and tiles of 12.8 m, tile 2 starts
    // at 19.2: its bmin x must lie within 0.1 m of that and its bmax x may not pass 32.1.
    if (h.x != t.x || h.y != t.z || std::fabs(h.bmin[0] - x0) > cellSize ||
        std::fabs(h.bmin[2] - z0) > cellSize || h.bmax[0] > x0 + tileWidth + cellSize ||
        h.bmax[2] > z0 + tileWidth + cellSize) {
      why = fmt::format("tile {}, {} is not in its place of the grid", h.x, h.y);
      return false;
    }
    if (h.polyCount > params.maxPolys) {
      why = fmt::format("tile {}, {} has {} polygons, more than {}", h.x, h.y, h.polyCount,
                        params.maxPolys);
      return false;
    }
    // Detour keeps and frees its own copy, and writes the links between tiles into it.
    auto* copy = static_cast<unsigned char*>(dtAlloc(int(t.data.size()), DT_ALLOC_PERM));
    if (!copy) return false;
    std::memcpy(copy, t.data.data(), t.data.size());
    // On success DT_TILE_FREE_DATA makes the mesh the owner of the copy; on failure it is still
    // ours, hence the dtFree.
    if (dtStatusFailed(mesh->addTile(copy, int(t.data.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(copy);
      why = fmt::format("Detour refused tile {}, {} (two in one place?)", h.x, h.y);
      return false;
    }
    polygons += h.polyCount;
  }
  // The query keeps a raw pointer to this mesh, so the two are always replaced together; moving
  // the unique_ptr below does not change the address.
  if (dtStatusFailed(query->init(mesh.get(), 8192))) return false;
  why.clear();
  mesh_ = std::move(mesh);
  query_ = std::move(query);
  info_.polygons = polygons;
  info_.tiles = count;
  tiles_ = std::move(tiles);
  // Goes up with each adopted mesh, since polygon references from an earlier mesh mean nothing in
  // this one.
  ++generation_;
  return true;
}

// Leaves out the empty tiles; Load restores them from the grid.
std::vector<std::vector<unsigned char>> NavigationWorld::tileData() const {
  std::vector<std::vector<unsigned char>> out;
  for (const Tile& t : tiles_)
    if (!t.data.empty()) out.push_back(t.data);
  return out;
}

bool NavigationWorld::Ensure() {
  auto* physics = engine_.findService<PhysicsWorld>();
  unsigned long long version = physics ? physics->version() : 0;
  // Without a change the last outcome stands, a failed build included: it answers false at once
  // instead of trying again on every query.
  if (!settingsDirty_ && version == physicsVersion_) return mesh_ != nullptr;
  settingsDirty_ = false;
  physicsVersion_ = version;

  Settings s = SettingsOf(engine_);
  std::vector<Vec3> v;
  std::vector<int> idx;
  if (physics)
    for (Collider* c : physics->colliders())
      if (!LeftOut(c, s)) c->AppendTriangles(v, idx);
  std::vector<float> verts;
  verts.reserve(v.size() * 3);
  bool finite = true;
  for (Vec3 p : v) {
    // One bad vertex discards all the geometry. The code then goes on with empty lists, so an
    // existing mesh is dropped as well rather than kept out of date.
    finite = finite && NavigationWorld::InRange(p);
    verts.insert(verts.end(), {p.x, p.y, p.z});
  }
  if (!finite) {
    WarnOnce("nan geometry",
             "static geometry has positions that are not numbers or far out; no mesh");
    verts.clear();
    idx.clear();
  }
  Hasher hash;
  hash.Value(kCacheVersion);
  hash.Value(s);
  hash.Bytes(verts.data(), verts.size() * sizeof(float));
  hash.Bytes(idx.data(), idx.size() * sizeof(int));
  if (mesh_ && hash.h == info_.hash) return true;  // same geometry: keep the mesh

  // The grid of tiles over the geometry, and the triangles that reach into each tile or its
  // border; a tile's hash covers those alone, so an unchanged tile is not built again.
  // Tiles lie on a lattice fixed in the world, so that a level that grows keeps its tiles. It is
  // half a tile off the origin: seams fall in the middle of rooms laid out on whole metres rather
  // than along their walls, where a doorway's passage may be only two cells wide and whether it
  // stays open would hang on the rounding of the cells at the seam.
  const float tw = kTileCells * s.cs, pad = float(BorderCells(s)) * s.cs, o = -0.5f * tw;
  Grid g{0, 0, tw, s.cs};
  std::vector<Tile> grid;
  std::vector<std::vector<int>> tris;
  std::string error;
  if (idx.empty()) error = "no static geometry to walk on";
  int cols = 0, rows = 0;
  if (error.empty()) {
    float lo[3], hi[3];
    rcCalcBounds(verts.data(), int(verts.size() / 3), lo, hi);
    // Snaps the corner down to the lattice. With tw 12.8 and o -6.4, a level from x = 10 to 30
    // gives floor(16.4 / 12.8) = 1, so g.x = 6.4, and floor(23.6 / 12.8) + 1 = 2 columns.
    g.x = o + std::floor((lo[0] - o) / tw) * tw;
    g.z = o + std::floor((lo[2] - o) / tw) * tw;
    cols = int(std::floor((hi[0] - g.x) / tw)) + 1;
    rows = int(std::floor((hi[2] - g.z) / tw)) + 1;
    // Multiplied as double, because the product of two ints could overflow before it is compared.
    if (double(cols) * rows > kMaxTiles)
      error = fmt::format("level of {} x {} tiles is too large", cols, rows);
  }
  if (error.empty()) {
    // One triangle list per tile at z * cols + x. The grid is filled in the same order below, so
    // tris[i] and grid[i] are the same tile; the build relies on that.
    tris.resize(size_t(cols) * size_t(rows));
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
      for (int k = 0; k < 3; ++k) {
        const float* p = &verts[size_t(idx[t + k]) * 3];
        lo[0] = std::min(lo[0], p[0]), hi[0] = std::max(hi[0], p[0]);
        lo[1] = std::min(lo[1], p[2]), hi[1] = std::max(hi[1], p[2]);
      }
      // Widens the triangle's box by the border and clamps it to the grid. With g.x -6.4 and pad
      // 0.6, a triangle from x = 6 to 6.2 gives floor(11.8 / 12.8) = 0 and floor(13.2 / 12.8) = 1,
      // so it goes to both tiles.
      const int x0 = std::max(0, int(std::floor((lo[0] - pad - g.x) / tw)));
      const int x1 = std::min(cols - 1, int(std::floor((hi[0] + pad - g.x) / tw)));
      const int z0 = std::max(0, int(std::floor((lo[1] - pad - g.z) / tw)));
      const int z1 = std::min(rows - 1, int(std::floor((hi[1] + pad - g.z) / tw)));
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
          tris[size_t(z) * cols + x].insert(tris[size_t(z) * cols + x].end(),
                                            {idx[t], idx[t + 1], idx[t + 2]});
    }
    for (int z = 0; z < rows; ++z)
      for (int x = 0; x < cols; ++x) {
        Hasher h;
        h.Value(kCacheVersion);
        h.Value(s);
        // A tile's data contains its index and its bounds in the world, so the grid and the place
        // belong in the hash along with the triangles.
        h.Value(g);
        h.Value(x);
        h.Value(z);
        // Hashes positions rather than indices: a collider added elsewhere shifts the indices but
        // leaves this tile's positions alone.
        for (int i : tris[size_t(z) * cols + x]) h.Bytes(&verts[size_t(i) * 3], 3 * sizeof(float));
        grid.push_back({x, z, h.h, {}});
      }
  }

  // The old tiles are set aside for reuse before the members are cleared. From here until Adopt
  // succeeds there is no mesh, so a failure leaves none behind.
  std::vector<Tile> before = std::move(tiles_);
  mesh_.reset();
  query_.reset();
  tiles_.clear();
  info_ = Info{};
  info_.hash = hash.h;
  const std::string& dir = engine_.options().dataDir;
  if (!dir.empty())
    info_.cacheFile =
        (std::filesystem::path(dir) / "navmesh" / fmt::format("{:016x}.bin", hash.h)).string();
  if (error.empty() && !info_.cacheFile.empty() && Load(info_.cacheFile, hash.h, grid, g)) {
    info_.built = info_.fromCache = true;
    return true;
  }

  if (error.empty()) {
    // Tiles whose triangles are as they were keep their data; the others are built, in
    // parallel. Tiles with nothing walkable stay in the grid, empty, and out of the mesh.
    std::vector<int> todo;
    // Reuse needs the same place and the same hash. A tile no triangle reaches is neither reused
    // nor built and stays empty.
    for (size_t i = 0; i < grid.size(); ++i) {
      auto old = std::find_if(before.begin(), before.end(), [&](const Tile& t) {
        return t.x == grid[i].x && t.z == grid[i].z && t.hash == grid[i].hash;
      });
      if (old != before.end())
        grid[i].data = std::move(old->data);
      else if (!tris[i].empty())
        todo.push_back(int(i));
    }
    std::vector<std::string> errors(todo.size());
    // No lock is needed: each k writes only its own grid tile and its own error, the vectors are
    // not resized meanwhile, and the geometry is only read.
    Parallel(int(todo.size()), std::min(Cores(), kMaxBuildThreads), [&](int k) {
      Tile& t = grid[size_t(todo[size_t(k)])];
      Built b = BuildTile(verts, tris[size_t(todo[size_t(k)])], s, g, t.x, t.z);
      t.data = std::move(b.data);
      errors[size_t(k)] = std::move(b.error);
    });
    info_.tilesBuilt = int(todo.size());
    // Takes the first error in tile order, not in order of finishing, so the message does not
    // depend on thread timing.
    for (const std::string& e : errors)
      if (error.empty() && !e.empty()) error = e;
    const bool walkable =
        std::any_of(grid.begin(), grid.end(), [](const Tile& t) { return !t.data.empty(); });
    if (error.empty() && !walkable) error = "nothing in the level is walkable for the agent";
    if (error.empty() && !Adopt(std::move(grid), g, error)) error = "built tile refused: " + error;
  }
  if (!mesh_) {
    // The hash in the key lets other geometry that fails later be reported too.
    WarnOnce("build:" + std::to_string(hash.h), "no navigation mesh: " + error);
    info_.polygons = 0;
    return false;
  }
  info_.built = true;
  // Under the same key as a refused read: a directory in the file's place is one line.
  if (std::string why;
      !info_.cacheFile.empty() && !NavMeshCache::Write(info_.cacheFile, hash.h, tileData(), why))
    WarnOnce("cache:" + info_.cacheFile,
             "could not write cache file '" + info_.cacheFile + "': " + why);
  // True even if the cache could not be written: the mesh in memory is complete.
  return true;
}

bool NavigationWorld::Load(const std::string& file, unsigned long long hash,
                           const std::vector<Tile>& grid, const Grid& g) {
  // The reader has three outcomes: a reason means an unusable file, no reason and no data means no
  // file, and otherwise there are tiles. The grid is only read here, so Ensure can still build
  // from it after a failure.
  std::string why;
  std::vector<std::vector<unsigned char>> data = NavMeshCache::Read(file, hash, why);
  if (why.empty() && data.empty()) return false;  // not there yet
  if (why.empty()) {
    std::vector<Tile> tiles;
    for (auto& d : data) {
      dtMeshHeader h;
      std::memcpy(&h, d.data(), sizeof h);  // Read checked there is one
      auto cell = std::find_if(grid.begin(), grid.end(),
                               [&](const Tile& t) { return t.x == h.x && t.z == h.y; });
      if (cell == grid.end()) {
        why = fmt::format("tile {}, {} is outside the level", h.x, h.y);
        break;
      }
      // The hash comes from the current grid, so that a later Ensure can recognise and reuse
      // loaded tiles as it does built ones.
      tiles.push_back({h.x, h.y, cell->hash, std::move(d)});
    }
    // The grid's tiles with nothing walkable are kept too: they need no build when others change.
    for (const Tile& cell : grid)
      if (std::none_of(tiles.begin(), tiles.end(),
                       [&](const Tile& t) { return t.x == cell.x && t.z == cell.z; }))
        tiles.push_back({cell.x, cell.z, cell.hash, {}});
    if (why.empty() && Adopt(std::move(tiles), g, why)) return true;
  }
  WarnOnce("cache:" + file,
           "cache file '" + file + "' is not usable (" + why + "); building the mesh again");
  return false;
}

bool NavigationWorld::SamplePosition(Vec3 position, NavMeshHit* hit, float maxDistance) {
  if (!InRange(position) || std::isnan(maxDistance)) {
    WarnOnce("nan sample", "nearest-point query with a value that is not a number or far out");
    return false;
  }
  // NaN had to be caught above, since it would pass this comparison. A distance of zero or less
  // answers false without causing a build.
  if (maxDistance <= 0 || !Ensure()) return false;
  // The cap turns an infinite distance into a finite search box.
  float r = std::min(maxDistance, 1e4f);
  float ext[3] = {r, r, r};
  dtQueryFilter filter;
  dtPolyRef ref = 0;
  float nearest[3];
  dtStatus st = query_->findNearestPoly(&position.x, ext, &filter, &ref, nearest);
  // Success with no polygon means nothing was inside the box.
  if (dtStatusFailed(st) || ref == 0) return false;
  Vec3 p{nearest[0], nearest[1], nearest[2]};
  float d = Distance(p, position);
  // The search box is a cube and reaches further at its corners than maxDistance. With 1 m, a
  // point 0.9 m off in both x and z is inside the box but 1.27 m away, and is refused.
  if (d > maxDistance) return false;
  // A null hit is allowed when only the answer matters; on false it is left untouched.
  if (hit) *hit = {p, d, true};
  return true;
}

// Moves both ends onto the mesh, finds a chain of polygons between them and pulls it tight into
// corner points, the first being the start. True does not promise arrival: an unreachable target
// gives a path to the nearest place the search got to. On failure corners is empty.
bool NavigationWorld::CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) {
  corners.clear();
  if (!InRange(from) || !InRange(to)) {
    WarnOnce("nan path", "path request with a position that is not a number or far out");
    return false;
  }
  if (!Ensure()) return false;
  dtQueryFilter filter;
  // Half extents: each end may be up to 1 m sideways and 2 m up or down from the mesh.
  float ext[3] = {1, 2, 1};
  dtPolyRef a = 0, b = 0;
  float pa[3], pb[3];
  query_->findNearestPoly(&from.x, ext, &filter, &a, pa);
  query_->findNearestPoly(&to.x, ext, &filter, &b, pb);
  if (!a || !b) return false;
  dtPolyRef polys[256];
  int n = 0;
  if (dtStatusFailed(query_->findPath(a, b, pa, pb, &filter, polys, &n, 256)) || n == 0)
    return false;
  float end[3];
  rcVcopy(end, pb);
  // The chain ends elsewhere when the target cannot be reached or more than 256 polygons are
  // needed. The end then moves to the point of the last polygon closest to the target, so the
  // corners stay inside the chain.
  if (polys[n - 1] != b) query_->closestPointOnPoly(polys[n - 1], pb, end, nullptr);
  float pts[64 * 3];
  int count = 0;
  // Writes at most 64 corners; a path with more is cut off after those.
  query_->findStraightPath(pa, end, polys, n, pts, nullptr, nullptr, &count, 64);
  for (int i = 0; i < count; ++i) corners.push_back({pts[i * 3], pts[i * 3 + 1], pts[i * 3 + 2]});
  return count > 0;
}

bool NavMesh::SamplePosition(Vec3 position, NavMeshHit& hit, float maxDistance) {
  // Needs a current engine: the pointer is used without a check.
  return Engine::current()->service<NavigationWorld>().SamplePosition(position, &hit, maxDistance);
}

bool NavMesh::CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) {
  return Engine::current()->service<NavigationWorld>().CalculatePath(from, to, corners);
}

// A new value in one of these fields reaches the mesh only when Ensure gathers again, after
// SettingsChanged or a new physics version.
WH_COMPONENT(NavMeshSettings) {
  t.Field("agentRadius", &NavMeshSettings::agentRadius)
      .Field("agentHeight", &NavMeshSettings::agentHeight)
      .Field("agentClimb", &NavMeshSettings::agentClimb)
      .Field("agentSlope", &NavMeshSettings::agentSlope)
      .Field("cellSize", &NavMeshSettings::cellSize)
      .Field("cellHeight", &NavMeshSettings::cellHeight)
      .Field("excludeLayers", &NavMeshSettings::excludeLayers);
}

WH_COMPONENT(NavMeshModifier) {
  t.Field("ignoreFromBuild", &NavMeshModifier::ignoreFromBuild);
}

}  // namespace wh
