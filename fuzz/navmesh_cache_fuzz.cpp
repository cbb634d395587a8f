// The navigation mesh cache as the game reads it: the input becomes the cache file of a small
// level, the level asks for its mesh (which loads the file, or builds the mesh again when the
// file is refused), and whatever mesh it got is queried and walked on.
//
// The first byte chooses what the rest is. Even: a whole cache file, whose geometry hash is set
// to the level's so that it gets past that check. Odd: a tile, stored with a header and checksum
// that match, so that the tile's own checks are what is fuzzed.
//
// The seed corpus is this level's own files in the current format, and files and tiles a field
// away from valid. It is made again (after a change of the cache format) by
//   WH_NAVMESH_SEEDS=fuzz/corpus/navmesh_cache build/asan/fuzz/navmesh_cache_fuzz -runs=1
// which writes them and exits.
#include <DetourNavMesh.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_cache.h"
#include "platform/physics/collider.h"

namespace {

struct Level {
  std::string dir;
  // Never destroyed: the engine's thread-local bookkeeping is gone by the time statics end.
  wh::Engine* engine = nullptr;
  wh::BoxCollider* crate = nullptr;  // switched on and off: two geometries, two cache files
  wh::NavMeshAgent* agent = nullptr;
  std::string file[2];  // by whether the crate is there
  unsigned long long hash[2] = {};

  Level() {
    wh::Log::SetStderr(false);
    char tmpl[] = "/tmp/wh-fuzz-navmesh-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    wh::EngineOptions o;
    o.dataDir = dir;
    engine = new wh::Engine(o);
    auto box = [&](const char* name, wh::Vec3 at, wh::Vec3 size) {
      wh::GameObject* g = engine->CreateObject(name);
      g->transform.SetPosition(at);
      auto* c = g->AddComponent<wh::BoxCollider>();
      c->size = size;
      return c;
    };
    // Coarse cells: a refused file means a build, and builds are most of the time spent.
    engine->CreateObject("Nav")->AddComponent<wh::NavMeshSettings>()->cellSize = 0.25f;
    box("Floor", {0, -0.25f, 0}, {6, 0.5f, 6});
    crate = box("Crate", {1, 0.5f, 1}, {1, 1, 1});
    wh::GameObject* a = engine->CreateObject("Agent");
    a->transform.SetPosition({-2, 0, -2});
    agent = a->AddComponent<wh::NavMeshAgent>();
    engine->RunFrames(1);
    wh::NavigationWorld& nav = engine->service<wh::NavigationWorld>();
    for (int on : {1, 0}) {
      crate->SetEnabled(on);
      (void)nav.Ensure();
      file[on] = nav.info().cacheFile;
      hash[on] = nav.info().hash;
    }
  }
  ~Level() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

Level& TheLevel() {
  static Level level;
  return level;
}

// Writes the seeds into `dir`: each input is the first byte (even: a file, odd: a tile) and the
// rest.
void WriteSeeds(Level& L, const std::string& dir) {
  using Bytes = std::vector<unsigned char>;
  auto put = [&](const std::string& name, unsigned char kind, const Bytes& rest) {
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out.put(static_cast<char>(kind));
    out.write(reinterpret_cast<const char*>(rest.data()), std::streamsize(rest.size()));
  };
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  wh::NavMeshCache::Tiles tiles[2];
  for (int on : {0, 1}) {
    std::string why;
    tiles[on] = wh::NavMeshCache::Read(L.file[on], L.hash[on], why);
    if (tiles[on].empty()) {
      std::fprintf(stderr, "navmesh seeds: %s: %s\n", L.file[on].c_str(), why.c_str());
      std::exit(1);
    }
  }
  // The files as the game wrote them, with and without the crate, and their first tiles.
  put("level_file", 0, wh::NavMeshCache::Encode(L.hash[0], tiles[0]));
  put("level_with_crate_file", 0, wh::NavMeshCache::Encode(L.hash[1], tiles[1]));
  put("level_tile", 1, tiles[0][0]);
  put("level_with_crate_tile", 1, tiles[1][0]);

  // Files a step from valid, checksums right: of the old version, a tile twice, no tiles, a tile
  // cut short.
  Bytes old = wh::NavMeshCache::Encode(L.hash[0], tiles[0]);
  const unsigned version1 = 1;
  std::memcpy(old.data() + 4, &version1, sizeof version1);
  put("old_version_file", 0, old);
  wh::NavMeshCache::Tiles twice = tiles[0];
  twice.push_back(tiles[0][0]);
  put("tile_twice_file", 0, wh::NavMeshCache::Encode(L.hash[0], twice));
  put("no_tiles_file", 0, wh::NavMeshCache::Encode(L.hash[0], {}));
  wh::NavMeshCache::Tiles cut = tiles[0];
  cut[0].resize(cut[0].size() / 2);
  put("tile_cut_file", 0, wh::NavMeshCache::Encode(L.hash[0], cut));

  // Tiles with one field of the Detour header wrong.
  struct Change {
    const char* name;
    void (*change)(dtMeshHeader&);
  };
  const Change changes[] = {
      {"tile_moved_out", [](dtMeshHeader& h) { h.x += 9; }},
      {"tile_other_layer", [](dtMeshHeader& h) { h.layer = 1; }},
      {"tile_one_poly_more", [](dtMeshHeader& h) { ++h.polyCount; }},
      {"tile_one_vert_less", [](dtMeshHeader& h) { --h.vertCount; }},
      {"tile_more_links", [](dtMeshHeader& h) { h.maxLinkCount *= 4; }},
      {"tile_detail_tris_more", [](dtMeshHeader& h) { h.detailTriCount += 3; }},
      {"tile_bounds_nan", [](dtMeshHeader& h) { h.bmin[0] = std::nanf(""); }},
      {"tile_bad_magic", [](dtMeshHeader& h) { h.magic ^= 1; }},
  };
  for (const Change& c : changes) {
    Bytes t = tiles[0][0];
    if (t.size() < sizeof(dtMeshHeader)) std::exit(1);
    dtMeshHeader h;
    std::memcpy(&h, t.data(), sizeof h);
    c.change(h);
    std::memcpy(t.data(), &h, sizeof h);
    put(c.name, 1, t);
  }
}

float Byte(const uint8_t* data, size_t size, size_t i) {
  return size ? data[i % size] / 255.f : 0.5f;
}

}  // namespace

WH_FUZZ_TARGET(navmesh_cache) {
  Level& L = TheLevel();
  if (const char* seeds = std::getenv("WH_NAVMESH_SEEDS")) {
    WriteSeeds(L, seeds);
    std::_Exit(0);  // not exit(), which libFuzzer takes for a crash
  }
  if (L.file[0].empty() || L.file[1].empty() || size == 0) return 0;
  wh::NavigationWorld& nav = L.engine->service<wh::NavigationWorld>();

  // The other geometry's file is what the mesh is read from next.
  const int next = L.crate->enabled() ? 0 : 1;
  const unsigned long long hash = L.hash[next];
  std::vector<unsigned char> bytes;
  if (data[0] & 1) {
    bytes = wh::NavMeshCache::Encode(hash, {{data + 1, data + size}});
  } else {
    bytes.assign(data + 1, data + size);
    if (bytes.size() >= 16) std::memcpy(bytes.data() + 8, &hash, sizeof hash);
  }
  std::ofstream(L.file[next], std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  L.crate->SetEnabled(next == 1);
  if (!nav.Ensure()) return 0;

  // Queries at places the input picks, over this level and the house the seeds come from.
  const wh::Vec3 lo{-3, -1, -3}, hi{18, 3, 7};
  auto pick = [&](size_t i) {
    return wh::Vec3{lo.x + (hi.x - lo.x) * Byte(data, size, i),
                    lo.y + (hi.y - lo.y) * Byte(data, size, i + 1),
                    lo.z + (hi.z - lo.z) * Byte(data, size, i + 2)};
  };
  wh::NavMeshHit hit;
  std::vector<wh::Vec3> corners;
  for (size_t i = 0; i < 4; ++i) {
    wh::Vec3 a = pick(i * 7), b = pick(i * 7 + 3);
    (void)wh::NavMesh::SamplePosition(a, hit, 2);
    (void)wh::NavMesh::CalculatePath(a, b, corners);
  }
  if (wh::NavMesh::SamplePosition(pick(31), hit, 5)) {
    L.agent->transform().SetPosition(hit.position);
    L.agent->stoppingDistance = Byte(data, size, 17);
    if (L.agent->SetDestination(pick(40))) L.engine->RunFrames(3);
    (void)L.agent->ArrivedAt(pick(40));
    L.agent->ResetPath();
  }
  return 0;
}
