#include "platform/navigation/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

struct Hasher {
  unsigned long long h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
};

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
  s.height = std::clamp(std::isfinite(s.height) ? s.height : 1.8f, s.ch * 3, 20.f);
  s.climb = std::clamp(std::isfinite(s.climb) ? s.climb : 0.4f, 0.f, s.height);
  s.slope = std::clamp(std::isfinite(s.slope) ? s.slope : 45.f, 0.f, 89.f);
  return s;
}

bool LeftOut(const Collider* c, const Settings& s) {
  if (c->isTrigger || c->attachedRigidbody() || dynamic_cast<const CharacterController*>(c))
    return true;
  if (s.exclude >> c->gameObject()->layer & 1u) return true;
  for (GameObject* o = c->gameObject(); o; o = o->parent())
    if (auto* m = o->GetComponent<NavMeshModifier>(); m && m->ignoreFromBuild) return true;
  return false;
}

struct Built {
  std::vector<unsigned char> data;
  std::string error;
};

// Recast's solo-mesh pipeline: one tile over the whole level.
Built BuildTile(const std::vector<float>& verts, const std::vector<int>& tris, const Settings& s) {
  Built out;
  int nv = int(verts.size() / 3), nt = int(tris.size() / 3);
  if (nt == 0) {
    out.error = "no static geometry to walk on";
    return out;
  }
  rcConfig cfg{};
  cfg.cs = s.cs;
  cfg.ch = s.ch;
  cfg.walkableSlopeAngle = s.slope;
  cfg.walkableHeight = int(std::ceil(s.height / s.ch));
  cfg.walkableClimb = int(std::floor(s.climb / s.ch));
  cfg.walkableRadius = int(std::ceil(s.radius / s.cs));
  cfg.maxEdgeLen = int(12.f / s.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = s.cs * 6;
  cfg.detailSampleMaxError = s.ch;
  rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width <= 0 || cfg.height <= 0 || double(cfg.width) * cfg.height > 4e7) {
    out.error = fmt::format("level of {} x {} cells is empty or too large", cfg.width, cfg.height);
    return out;
  }
  rcContext ctx(false);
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
  std::vector<unsigned char> areas(nt, 0);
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
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
    ok = rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf) &&
         rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) && rcBuildDistanceField(&ctx, *chf) &&
         rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) &&
         rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset) &&
         rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh) &&
         rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                               *dmesh);
  }
  if (!ok) {
    out.error = "Recast could not build the mesh";
    return out;
  }
  if (pmesh->npolys == 0) {
    out.error = "nothing in the level is walkable for the agent";
    return out;
  }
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
  p.walkableHeight = s.height;
  p.walkableRadius = s.radius;
  p.walkableClimb = s.climb;
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) {
    out.error = "Detour could not make the mesh data (too many vertices?)";
    return out;
  }
  out.data.assign(data, data + size);
  dtFree(data);
  return out;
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

void NavigationWorld::WarnOnce(const std::string& key, const std::string& message) {
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(key);
  Log::Warning("navigation: " + message);
}

void NavigationWorld::Add(NavMeshAgent* a) {
  agents_.push_back(a);
}
void NavigationWorld::Remove(NavMeshAgent* a) {
  agents_.erase(std::remove(agents_.begin(), agents_.end(), a), agents_.end());
}

void NavigationWorld::OnAnimate(float dt, float) {
  // Handles: a step may destroy or add agents. The list is kept: no allocation per frame.
  std::vector<Ref<Component>>& list = stepping_;
  list.assign(agents_.begin(), agents_.end());
  for (auto& r : list)
    if (auto* a = static_cast<NavMeshAgent*>(r.get()))
      engine_.Guard(a, "NavMeshAgent step", [&] { a->Step(dt); });
  list.clear();
}

bool NavigationWorld::Adopt(std::vector<unsigned char> data, std::string& why) {
  if (!NavMeshCache::CheckTile(data.data(), data.size(), why)) return false;
  why = "Detour refused the tile";
  // Detour keeps and frees its own copy.
  auto* copy = static_cast<unsigned char*>(dtAlloc(data.size(), DT_ALLOC_PERM));
  if (!copy) return false;
  std::memcpy(copy, data.data(), data.size());
  std::unique_ptr<dtNavMesh, Deleter> mesh(dtAllocNavMesh());
  std::unique_ptr<dtNavMeshQuery, Deleter> query(dtAllocNavMeshQuery());
  if (!mesh || !query || dtStatusFailed(mesh->init(copy, int(data.size()), DT_TILE_FREE_DATA))) {
    dtFree(copy);
    return false;
  }
  if (dtStatusFailed(query->init(mesh.get(), 4096))) return false;
  why.clear();
  mesh_ = std::move(mesh);
  query_ = std::move(query);
  info_.polygons = reinterpret_cast<const dtMeshHeader*>(data.data())->polyCount;
  data_ = std::move(data);
  ++generation_;
  return true;
}

bool NavigationWorld::Load(const std::string& file, unsigned long long hash) {
  std::string why;
  std::vector<unsigned char> tile = NavMeshCache::Read(file, hash, why);
  if (why.empty() && tile.empty()) return false;  // not there yet
  if (why.empty() && Adopt(std::move(tile), why)) return true;
  WarnOnce("cache:" + file,
           "cache file '" + file + "' is not usable (" + why + "); building the mesh again");
  return false;
}

bool NavigationWorld::Ensure() {
  auto* physics = engine_.findService<PhysicsWorld>();
  unsigned long long version = physics ? physics->version() : 0;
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
    finite = finite && p.finite();
    verts.insert(verts.end(), {p.x, p.y, p.z});
  }
  if (!finite) {
    WarnOnce("nan geometry", "static geometry has positions that are not numbers; no mesh");
    verts.clear();
    idx.clear();
  }
  Hasher hash;
  hash.Value(kCacheVersion);
  hash.Value(s);
  hash.Bytes(verts.data(), verts.size() * sizeof(float));
  hash.Bytes(idx.data(), idx.size() * sizeof(int));
  if (mesh_ && hash.h == info_.hash) return true;  // same geometry: keep the mesh

  mesh_.reset();
  query_.reset();
  data_.clear();
  info_ = Info{};
  info_.hash = hash.h;
  const std::string& dir = engine_.options().dataDir;
  if (!dir.empty())
    info_.cacheFile =
        (std::filesystem::path(dir) / "navmesh" / fmt::format("{:016x}.bin", hash.h)).string();
  if (!info_.cacheFile.empty() && Load(info_.cacheFile, hash.h)) {
    info_.built = info_.fromCache = true;
    return true;
  }
  Built b = BuildTile(verts, idx, s);
  if (!b.data.empty() && !Adopt(b.data, b.error)) b.error = "built tile refused: " + b.error;
  if (!mesh_) {
    WarnOnce("build:" + std::to_string(hash.h), "no navigation mesh: " + b.error);
    info_.polygons = 0;
    return false;
  }
  info_.built = true;
  // Under the same key as a refused read: a directory in the file's place is one line.
  if (std::string why;
      !info_.cacheFile.empty() && !NavMeshCache::Write(info_.cacheFile, hash.h, data_, why))
    WarnOnce("cache:" + info_.cacheFile,
             "could not write cache file '" + info_.cacheFile + "': " + why);
  return true;
}

bool NavigationWorld::SamplePosition(Vec3 position, NavMeshHit* hit, float maxDistance) {
  if (!InRange(position) || std::isnan(maxDistance)) {
    WarnOnce("nan sample", "nearest-point query with a value that is not a number or far out");
    return false;
  }
  if (maxDistance <= 0 || !Ensure()) return false;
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
  if (d > maxDistance) return false;
  if (hit) *hit = {p, d, true};
  return true;
}

bool NavigationWorld::CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) {
  corners.clear();
  if (!InRange(from) || !InRange(to)) {
    WarnOnce("nan path", "path request with a position that is not a number or far out");
    return false;
  }
  if (!Ensure()) return false;
  dtQueryFilter filter;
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
  if (polys[n - 1] != b) query_->closestPointOnPoly(polys[n - 1], pb, end, nullptr);
  float pts[64 * 3];
  int count = 0;
  query_->findStraightPath(pa, end, polys, n, pts, nullptr, nullptr, &count, 64);
  for (int i = 0; i < count; ++i) corners.push_back({pts[i * 3], pts[i * 3 + 1], pts[i * 3 + 2]});
  return count > 0;
}

bool NavMesh::SamplePosition(Vec3 position, NavMeshHit& hit, float maxDistance) {
  return Engine::current()->service<NavigationWorld>().SamplePosition(position, &hit, maxDistance);
}

bool NavMesh::CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) {
  return Engine::current()->service<NavigationWorld>().CalculatePath(from, to, corners);
}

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
