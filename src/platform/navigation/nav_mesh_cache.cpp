/*
 * Turns a list of Detour tiles into a cache file and back. Write has Encode lay out the bytes and
 * renames them into place; Read works inwards from the file's type and size through the header and
 * checksum to the tile sizes, and passes each tile to CheckTile. Numbers are stored as they lie in
 * memory, so Encode and Read must change together. The calls share no state: faults are told
 * through `why`, and Read gives up all tiles at the first one.
 */
#include "platform/navigation/nav_mesh_cache.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"

namespace wh {

namespace {

// 1: one tile over the whole level. 2: a grid of tiles.
constexpr unsigned kVersion = 2;
constexpr char kMagic[4] = {'W', 'H', 'N', 'M'};

// Copied to and from the file as raw bytes: 4 + 4 + 3 * 8 = 32 leaves no padding. The checksum and
// size cover only what follows the header, so the other fields are compared one by one in Read.
struct FileHeader {
  char magic[4];
  unsigned version;
  unsigned long long hash, checksum, size;
};
static_assert(sizeof(FileHeader) == 32, "the header is stored as laid out here");

// Mixes each byte in by xor and a multiplication that wraps at 64 bits, so the order of bytes
// counts as well as their values. Changing either constant makes existing files fail their
// checksum.
unsigned long long Checksum(const unsigned char* p, std::size_t n) {
  unsigned long long h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The tile read in place: offsets of each array, from the header's counts, as Detour lays
// them out. Values are copied out, so the data needs no alignment.
struct Tile {
  // Borrowed: the caller's buffer must outlive this view.
  const unsigned char* data;
  dtMeshHeader h;
  std::size_t verts, polys, links, detailMeshes, detailVerts, detailTris, bvTree, offMesh, end;

  // `i` counts elements of T, not bytes. Nothing is checked here, so the caller must have held `i`
  // against the array's count.
  template <class T>
  T At(std::size_t base, long long i) const {
    T v;
    std::memcpy(&v, data + base + std::size_t(i) * sizeof(T), sizeof v);
    return v;
  }
  // Vertices are packed x, y, z: the z of vertex 2 is float 2 * 3 + 2 = 8.
  float Vert(std::size_t base, long long i, int k) const { return At<float>(base, i * 3 + k); }
};

bool Finite(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace

// The order of the checks matters: counts are limited before offsets are computed from them, the
// total is matched before an array is read, and the bounds are proved finite before vertices are
// compared with them.
bool NavMeshCache::CheckTile(const unsigned char* data, std::size_t size, std::string& why) {
  auto fail = [&](std::string text) {
    why = std::move(text);
    return false;
  };
  if (!data || size < sizeof(dtMeshHeader)) return fail("tile shorter than its header");
  Tile t{data, {}, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(&t.h, data, sizeof t.h);
  const dtMeshHeader& h = t.h;
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION)
    return fail("tile of another format");
  if (h.layer != 0) return fail("tile of another layer");
  const long long counts[] = {h.polyCount,       h.vertCount,       h.maxLinkCount,
                              h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                              h.bvNodeCount,     h.offMeshConCount};
  // The limit of 4194304 keeps the byte sizes below within the int that dtAlign4 takes: that many
  // vertices of 12 bytes come to 50331648.
  for (long long c : counts)
    if (c < 0 || c > (1 << 22)) return fail("tile count out of range");
  if (h.polyCount < 1 || h.vertCount < 3) return fail("tile without polygons");
  if (h.maxLinkCount < 1) return fail("tile without room for links");  // Detour writes the last
  std::size_t at = dtAlign4(sizeof(dtMeshHeader));
  // Places one array at the running offset and moves on by its size rounded up to 4, so 10 bytes
  // would take 12. The calls below must keep Detour's order of arrays, or each later offset is
  // wrong.
  auto take = [&](std::size_t& field, std::size_t bytes) {
    field = at;
    at += dtAlign4(int(bytes));
  };
  take(t.verts, sizeof(float) * 3 * h.vertCount);
  take(t.polys, sizeof(dtPoly) * h.polyCount);
  take(t.links, sizeof(dtLink) * h.maxLinkCount);
  take(t.detailMeshes, sizeof(dtPolyDetail) * h.detailMeshCount);
  take(t.detailVerts, sizeof(float) * 3 * h.detailVertCount);
  take(t.detailTris, 4 * std::size_t(h.detailTriCount));
  take(t.bvTree, sizeof(dtBVNode) * h.bvNodeCount);
  take(t.offMesh, sizeof(dtOffMeshConnection) * h.offMeshConCount);
  t.end = at;
  // Equality, not just enough room: from here on an index below its count is sure to lie inside
  // `data`.
  if (t.end != size) return fail("tile size does not match its counts");

  // Bounds: queries divide by the extent and quantise into 16 bits within it.
  float box[6] = {h.bmin[0], h.bmin[1], h.bmin[2], h.bmax[0], h.bmax[1], h.bmax[2]};
  float agent[4] = {h.walkableHeight, h.walkableRadius, h.walkableClimb, h.bvQuantFactor};
  if (!Finite(box, 6) || !Finite(agent, 4)) return fail("tile bounds are not numbers");
  // A flat tile may have no height, but x and z need some width because they are divided by.
  for (int k = 0; k < 3; ++k) {
    float extent = h.bmax[k] - h.bmin[k];
    if (extent < 0 || extent > 1e5f || (k != 1 && extent < 1e-3f))
      return fail("tile bounds out of range");
    // With a factor of 10 an extent of 6553 gives 65531 and passes; 6554 gives 65541 and would not
    // fit in 16 bits.
    if (h.bvQuantFactor < 0 || h.bvQuantFactor * extent + 1 > 65535.f)
      return fail("tile quantisation out of range");
  }
  if (h.walkableHeight < 0 || h.walkableRadius < 0 || h.walkableClimb < 0)
    return fail("tile agent size out of range");
  // Allows one unit beyond the box on each side. Finiteness is tested on its own because
  // comparisons with NaN are false and would let it through.
  auto inBounds = [&](std::size_t base, long long i) {
    for (int k = 0; k < 3; ++k) {
      float v = t.Vert(base, i, k);
      if (!std::isfinite(v) || v < h.bmin[k] - 1 || v > h.bmax[k] + 1) return false;
    }
    return true;
  };
  for (long long i = 0; i < h.vertCount; ++i)
    if (!inBounds(t.verts, i)) return fail(fmt::format("vertex {} out of the tile's bounds", i));
  for (long long i = 0; i < h.detailVertCount; ++i)
    if (!inBounds(t.detailVerts, i))
      return fail(fmt::format("detail vertex {} out of the tile's bounds", i));

  // Polygons: ground ones first, then one per off-mesh connection.
  if (h.offMeshBase != h.polyCount - h.offMeshConCount)
    return fail("off-mesh connections not at the end of the polygons");
  // Only ground polygons have a detail mesh; this also keeps the detail lookup by polygon index
  // below in range.
  if (h.detailMeshCount < h.offMeshBase) return fail("fewer detail meshes than polygons");
  for (long long i = 0; i < h.polyCount; ++i) {
    const dtPoly p = t.At<dtPoly>(t.polys, i);
    const bool ground = i < h.offMeshBase;
    const int type = p.getType();
    if (type != (ground ? DT_POLYTYPE_GROUND : DT_POLYTYPE_OFFMESH_CONNECTION))
      return fail(fmt::format("polygon {} of type {}", i, type));
    if (ground ? p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON : p.vertCount != 2)
      return fail(fmt::format("polygon {} with {} vertices", i, p.vertCount));
    for (int j = 0; j < p.vertCount; ++j) {
      if (p.verts[j] >= h.vertCount)
        return fail(fmt::format("polygon {} uses vertex {} of {}", i, p.verts[j], h.vertCount));
      // With 40 ground polygons, 40 names the last one and 41 is refused. With DT_EXT_LINK set the
      // remaining bits are a side from 0 to 7.
      unsigned n = p.neis[j];
      // A neighbour is 0 (none), a ground polygon's index + 1, or a side of the tile.
      bool ok = n == 0 ||
                (n & DT_EXT_LINK ? (n & ~unsigned(DT_EXT_LINK)) < 8 : n <= unsigned(h.offMeshBase));
      if (!ok) return fail(fmt::format("polygon {} has neighbour {} of {}", i, n, h.offMeshBase));
    }
    if (!ground) continue;
    const dtPolyDetail d = t.At<dtPolyDetail>(t.detailMeshes, i);
    // Widened before adding, since a base near the top of 32 bits could wrap to a small sum and
    // pass.
    if (std::size_t(d.vertBase) + d.vertCount > std::size_t(h.detailVertCount) ||
        std::size_t(d.triBase) + d.triCount > std::size_t(h.detailTriCount))
      return fail(fmt::format("detail mesh {} out of range", i));
    // The nearest point off a polygon is found on the edges its triangles mark as the
    // polygon's boundary; Detour assumes there is one.
    bool boundary = false;
    for (unsigned k = 0; k < d.triCount; ++k) {
      const unsigned char* tri = data + t.detailTris + (std::size_t(d.triBase) + k) * 4;
      // Low numbers mean the polygon's own vertices and the rest its detail vertices: with 5 and 2
      // of them, 0 to 4 are its own, 5 and 6 are detail, and 7 is refused.
      for (int c = 0; c < 3; ++c)
        if (tri[c] >= p.vertCount + d.vertCount)
          return fail(fmt::format("detail triangle {} of polygon {} uses vertex {} of {}",
                                  d.triBase + k, i, tri[c], p.vertCount + d.vertCount));
      // The fourth byte holds two bits per edge: a value of 4 shifted right by 2 leaves 1, which
      // marks edge 1 as boundary.
      for (int e = 0; e < 3; ++e)
        boundary = boundary || (tri[3] >> (e * 2) & DT_DETAIL_EDGE_BOUNDARY);
    }
    if (!boundary) return fail(fmt::format("detail mesh {} has no boundary edge", i));
  }

  // Bounding-volume tree: leaves name polygons, inner nodes skip forward within the tree.
  for (long long i = 0; i < h.bvNodeCount; ++i) {
    const dtBVNode n = t.At<dtBVNode>(t.bvTree, i);
    // A negative value is the number of nodes to skip, and may lead just past the last: of 10
    // nodes, node 7 with -3 reaches 10 and passes, node 8 with -3 reaches 11 and is refused. Zero
    // names polygon 0, so a skip moves on by at least one.
    if (n.i >= 0 ? n.i >= h.polyCount : n.i < -h.bvNodeCount || i - n.i > h.bvNodeCount)
      return fail(fmt::format("tree node {} points at {}", i, n.i));
  }

  for (long long i = 0; i < h.offMeshConCount; ++i) {
    const dtOffMeshConnection c = t.At<dtOffMeshConnection>(t.offMesh, i);
    // The six floats are the connection's two end points.
    if (!Finite(c.pos, 6) || !std::isfinite(c.rad) || c.rad < 0 || c.rad > 1e3f)
      return fail(fmt::format("off-mesh connection {} is not a number", i));
    // Connections and their polygons run in step: with 40 ground polygons, connection 2 must name
    // polygon 42.
    if (c.poly != h.offMeshBase + i)
      return fail(fmt::format("off-mesh connection {} names polygon {}", i, c.poly));
  }
  return true;
}

// Builds the body first because the header carries its size and checksum. Tiles of 100 and 60
// bytes give a body of 4 + (4 + 100) + (4 + 60) = 172, and a file of 204. The tiles are not
// checked here.
std::vector<unsigned char> NavMeshCache::Encode(unsigned long long hash, const Tiles& tiles) {
  std::vector<unsigned char> body;
  auto put = [&](std::uint32_t v) {
    unsigned char b[4];
    std::memcpy(b, &v, 4);
    body.insert(body.end(), b, b + 4);
  };
  put(std::uint32_t(tiles.size()));
  for (const auto& t : tiles) {
    put(std::uint32_t(t.size()));
    body.insert(body.end(), t.begin(), t.end());
  }
  FileHeader h{{kMagic[0], kMagic[1], kMagic[2], kMagic[3]},
               kVersion,
               hash,
               Checksum(body.data(), body.size()),
               body.size()};
  std::vector<unsigned char> out(sizeof h + body.size());
  std::memcpy(out.data(), &h, sizeof h);
  std::memcpy(out.data() + sizeof h, body.data(), body.size());
  return out;
}

NavMeshCache::Tiles NavMeshCache::Read(const std::string& file, unsigned long long hash,
                                       std::string& why) {
  why.clear();
  // Opened without blocking (a FIFO in its place must not hang the game), then looked at
  // through the open descriptor, so what is checked is what is read.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // A missing folder on the way counts as a missing file: there is simply no cache yet.
    if (errno != ENOENT && errno != ENOTDIR) why = std::strerror(errno);
    return {};
  }
  std::vector<unsigned char> bytes;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else if (st.st_size < off_t(sizeof(FileHeader))) {
    why = "shorter than its header";
  } else if (std::size_t(st.st_size) > kMaxBytes) {
    why = fmt::format("{} bytes, more than {}", st.st_size, kMaxBytes);
  } else {
    // The size is known by now to lie between the header's and kMaxBytes, which bounds this
    // allocation and keeps the header copy below inside it.
    bytes.resize(std::size_t(st.st_size));
    std::size_t got = 0;
    // A read may return less than asked for or be interrupted by a signal, so it goes on until the
    // buffer is full; 0 means the file has shrunk since fstat.
    while (got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += std::size_t(n);
    }
    if (got != bytes.size()) why = "could not be read to its end";
  }
  ::close(fd);
  if (!why.empty()) return {};

  FileHeader h;
  std::memcpy(&h, bytes.data(), sizeof h);
  const unsigned char* body = bytes.data() + sizeof h;
  const std::size_t size = bytes.size() - sizeof h;
  // The checksum comes last, as it has to walk the whole body; a cache of another version or
  // geometry is turned down before that.
  if (std::memcmp(h.magic, kMagic, 4) != 0) {
    why = "not a navigation mesh cache";
  } else if (h.version != kVersion) {
    why = fmt::format("of version {}, not {}", h.version, kVersion);
  } else if (h.hash != hash) {
    why = "made for other geometry";
  } else if (h.size != size) {
    why = fmt::format("says {} bytes of tiles but holds {}", h.size, size);
  } else if (Checksum(body, size) != h.checksum) {
    why = "checksum does not match";
  }
  if (!why.empty()) return {};

  // Counts and sizes are checked against what is left before anything is taken.
  std::size_t at = 0;
  // `at` never passes `size`, so the subtraction cannot wrap, whereas a sum compared with `size`
  // might.
  auto take = [&](std::uint32_t& v) {
    if (size - at < 4) return false;
    std::memcpy(&v, body + at, 4);
    at += 4;
    return true;
  };
  Tiles tiles;
  std::uint32_t count = 0;
  // A body too short for the count leaves it at 0 and is refused the same way.
  if (!take(count) || count < 1 || count > kMaxTiles) {
    why = fmt::format("holds {} tiles, not 1 to {}", count, kMaxTiles);
    return {};
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t n = 0;
    if (!take(n) || n > size - at) {
      why = fmt::format("tile {} runs past the end of the file", i);
      return {};
    }
    // CheckTile wants the stored size to match exactly, so a tile of zero length is refused there
    // too.
    if (std::string fault; !CheckTile(body + at, n, fault)) {
      why = fmt::format("tile {}: {}", i, fault);
      return {};
    }
    tiles.emplace_back(body + at, body + at + n);
    at += n;
  }
  if (at != size) {
    why = fmt::format("{} bytes after the last tile", size - at);
    return {};
  }
  return tiles;
}

// On failure a file already under the real name stays as it was, since only the rename touches it.
bool NavMeshCache::Write(const std::string& file, unsigned long long hash, const Tiles& tiles,
                         std::string& why) {
  namespace fs = std::filesystem;
  why.clear();
  std::error_code ec;
  fs::create_directories(fs::path(file).parent_path(), ec);
  if (ec) {
    why = "cannot make its folder: " + ec.message();
    return false;
  }
  // In the same folder, so the rename stays within one file system.
  std::string tmp = file + ".tmp";
  std::vector<unsigned char> bytes = Encode(hash, tiles);
  {
    // The block closes the stream before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Buffered bytes can fail to reach the disk as late as this, so the state is tested after the
    // flush.
    out.flush();
    if (!out) why = std::strerror(errno);
  }
  if (why.empty()) {
    fs::rename(tmp, file, ec);
    if (ec) why = ec.message();
  }
  if (!why.empty()) {
    // `why` already holds the first error, so the outcome of this removal does not hide it.
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace wh
