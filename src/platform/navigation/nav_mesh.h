#pragma once
// The navigation mesh: built with Recast from the scene's static colliders on first use (or
// when a NavMeshSettings component starts), in tiles built in parallel and rebuilt only where
// the geometry changed, cached in the data folder under a hash of the geometry and the
// settings, and queried with Detour.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace wh {

class NavMeshAgent;

struct NavMeshHit {
  Vec3 position;
  float distance = 0;
  bool hit = false;
};

// The agent the mesh is built for, and what is left out of it. One per scene.
class NavMeshSettings : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  float agentRadius = 0.3f;
  float agentHeight = 1.8f;
  float agentClimb = 0.4f;   // highest step
  float agentSlope = 45.f;   // steepest walkable slope, degrees
  float cellSize = 0.1f;     // horizontal resolution
  float cellHeight = 0.05f;  // vertical resolution
  LayerMask excludeLayers;   // colliders on these layers are not walked on nor around
};

// Leaves its object's colliders, and those of its children, out of the mesh (doors, things
// that move).
class NavMeshModifier : public Component {
 public:
  bool ignoreFromBuild = true;
};

struct NavMesh {
  // The nearest point of the mesh within `maxDistance` of `position`.
  static bool SamplePosition(Vec3 position, NavMeshHit& hit, float maxDistance);
  // Corners of the shortest path on the mesh, ends included; false when there is none.
  static bool CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners);
};

class NavigationWorld : public EngineService {
 public:
  explicit NavigationWorld(Engine& e);
  ~NavigationWorld() override;
  int order() const override { return -50; }
  void OnAnimate(float dt, float unscaledDt) override;

  // Whether Detour may be asked about `p`: a number, and near enough to the origin that its
  // cell and squared distances stay within float and int range.
  static bool InRange(Vec3 p) {
    return p.finite() && std::fabs(p.x) < 1e6f && std::fabs(p.y) < 1e6f && std::fabs(p.z) < 1e6f;
  }
  // Builds or loads the mesh when the geometry or the settings changed. False: no mesh.
  bool Ensure();
  bool SamplePosition(Vec3 position, NavMeshHit* hit, float maxDistance);
  bool CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners);

  struct Info {
    bool built = false;      // a mesh is there
    bool fromCache = false;  // it came from the cache file
    int polygons = 0;
    int tiles = 0;       // tiles with something walkable
    int tilesBuilt = 0;  // tiles Recast built in the last change (the others were kept)
    unsigned long long hash = 0;
    std::string cacheFile;  // empty without a data folder
  };
  const Info& info() const { return info_; }
  // The mesh's tiles as stored in the cache.
  std::vector<std::vector<unsigned char>> tileData() const;
  // Changes whenever the mesh is replaced; agents find their polygon again.
  int generation() const { return generation_; }
  dtNavMesh* mesh() const { return mesh_.get(); }
  dtNavMeshQuery* query() const { return query_.get(); }
  void WarnOnce(const std::string& key, const std::string& message);

  // Registration from components.
  void SettingsChanged() { settingsDirty_ = true; }
  void Add(NavMeshAgent* a);
  void Remove(NavMeshAgent* a);

  // Where the grid of tiles begins (x, z), a tile's width and a cell's.
  struct Grid {
    float x = 0, z = 0, width = 0, cell = 0;
  };

 private:
  struct Deleter {
    void operator()(dtNavMesh* m) const;
    void operator()(dtNavMeshQuery* q) const;
  };
  // A tile of the grid: its place, the hash of what it was built from, Detour's data (empty
  // when nothing in it is walkable).
  struct Tile {
    int x = 0, z = 0;
    unsigned long long hash = 0;
    std::vector<unsigned char> data;
  };
  static constexpr int kMaxTiles = 4096;
  static constexpr int kMaxBuildThreads = 4;
  bool Load(const std::string& file, unsigned long long hash, const std::vector<Tile>& grid,
            const Grid& g);
  // Hands checked tiles to a new Detour mesh; `why` says what was refused.
  bool Adopt(std::vector<Tile> tiles, const Grid& g, std::string& why);

  Engine& engine_;
  std::unique_ptr<dtNavMesh, Deleter> mesh_;
  std::unique_ptr<dtNavMeshQuery, Deleter> query_;
  std::vector<Tile> tiles_;
  Info info_;
  unsigned long long physicsVersion_ = 0;
  bool settingsDirty_ = true;
  int generation_ = 0;
  std::vector<NavMeshAgent*> agents_;
  std::vector<Ref<Component>> stepping_;
  std::vector<std::string> warned_;
};

}  // namespace wh
