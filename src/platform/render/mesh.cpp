/*
 * Builds triangle meshes as vertex and index lists, either from formulas for simple solids or from
 * OBJ text. The generators append corners and normals without minding the winding, then finish
 * with Orient, which turns triangles to match their normals and computes the bounds. ParseObj
 * works line by line: it gathers positions, normals and texture coordinates in separate lists,
 * joins them into vertices as faces ask for them, and derives normals at the end when some corner
 * had none. It shares the winding rule but applies it itself, without Orient.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

namespace wh {

// Has to be called again after positions change, since nothing keeps the box up to date. An empty
// mesh gets a zero box at the origin.
void MeshData::ComputeBounds() {
  if (vertices.empty()) {
    boundsMin = boundsMax = {};
    return;
  }
  // Starting from a real vertex rather than from zero keeps the origin out of the box of a mesh
  // that lies away from it.
  boundsMin = boundsMax = vertices[0].position;
  for (const auto& v : vertices) {
    boundsMin = {std::min(boundsMin.x, v.position.x), std::min(boundsMin.y, v.position.y),
                 std::min(boundsMin.z, v.position.z)};
    boundsMax = {std::max(boundsMax.x, v.position.x), std::max(boundsMax.y, v.position.y),
                 std::max(boundsMax.z, v.position.z)};
  }
}

namespace {

// Flips every triangle whose winding disagrees with its vertex normals, so generators need not
// care about the order of their corners.
void Orient(MeshData& m) {
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vertex& a = m.vertices[m.indices[i]];
    const Vertex& b = m.vertices[m.indices[i + 1]];
    const Vertex& c = m.vertices[m.indices[i + 2]];
    // With the plane's corners, b - a is +X and c - a is +X+Z, so the cross product is (0, -1, 0)
    // against a normal of (0, 1, 0). The dot product is negative and the last two corners swap. A
    // triangle without area gives 0 and stays as it is.
    Vec3 face = Cross(b.position - a.position, c.position - a.position);
    if (Dot(face, a.normal + b.normal + c.normal) < 0)
      std::swap(m.indices[i + 1], m.indices[i + 2]);
  }
  m.ComputeBounds();
}

// The vectors `u` and `v` are whole edges, so each corner lies half of both from the centre. Every
// quad gets four vertices of its own, which keeps the edges of a box sharp because no normal is
// shared between faces.
void AddQuad(MeshData& m, Vec3 center, Vec3 n, Vec3 u, Vec3 v) {
  auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({center - u * 0.5f - v * 0.5f, n, {0, 0}});
  m.vertices.push_back({center + u * 0.5f - v * 0.5f, n, {1, 0}});
  m.vertices.push_back({center + u * 0.5f + v * 0.5f, n, {1, 1}});
  m.vertices.push_back({center - u * 0.5f + v * 0.5f, n, {0, 1}});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

// Joins a lattice of (rows + 1) x (cols + 1) vertices stored row by row. The indices count from 0,
// so the lattice must be the first thing in the mesh. With 24 columns a row holds 25 vertices, and
// the cell at row 1, column 0 uses 25, 26, 50 and 51.
void AddGrid(MeshData& m, int cols, int rows) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      auto i0 = static_cast<uint32_t>(r * (cols + 1) + c);
      uint32_t i1 = i0 + 1, i2 = i0 + cols + 1, i3 = i2 + 1;
      for (uint32_t i : {i0, i2, i1, i1, i2, i3}) m.indices.push_back(i);
    }
}

}  // namespace

MeshData MakeBox() {
  MeshData m;
  const Vec3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (Vec3 n : normals) {
    // Side faces run the texture's first axis along the ground and the second one up, so a
    // scaled box (a wall) tiles as its scene says: "tiling": [along the wall, up the wall].
    bool flat = std::fabs(n.y) > 0.5f;
    // For the top face, n = (0, 1, 0), this gives v = (0, 0, -1) with u along +X. For the face at
    // +X, v is up and u is (0, 0, 1), along the ground.
    Vec3 v = flat ? Cross(n, Vec3{1, 0, 0}) : Vec3{0, 1, 0};
    Vec3 u = flat ? Vec3{1, 0, 0} : Cross(n, v);
    AddQuad(m, n * 0.5f, n, u, v);
  }
  Orient(m);
  return m;
}

MeshData MakePlane() {
  MeshData m;
  AddQuad(m, {}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1});
  Orient(m);
  return m;
}

MeshData MakeQuad() {
  MeshData m;
  AddQuad(m, {}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0});
  Orient(m);
  return m;
}

namespace {
// A latitude-longitude sphere of radius 0.5; with `stretch` the upper half moves up and the lower
// half down by that much, which makes a capsule.
MeshData LatLong(int segments, int rings, float stretch) {
  segments = std::max(segments, 3);
  // Clearing the lowest bit turns 17 rings into 16 and 5 into 4. The stretch splits the shape at
  // rings / 2, which is the equator only for an even count.
  rings = std::max(rings, 2) & ~1;  // even, so the equator is a ring of its own
  MeshData m;
  for (int r = 0; r <= rings + (stretch > 0 ? 1 : 0); ++r) {
    // With a stretch the equator ring appears twice, once for each half.
    int rr = stretch > 0 && r > rings / 2 ? r - 1 : r;
    // For a capsule of 16 rings, r = 8 and r = 9 both give the equator angle, the first moved up
    // by 0.5 and the second down by 0.5. The band between them is the straight side, 1 m tall, and
    // the two half spheres bring the height to 2 m.
    float theta = kPi * static_cast<float>(rr) / static_cast<float>(rings);
    float offset = stretch > 0 ? (r <= rings / 2 ? stretch : -stretch) : 0.f;
    // The last column repeats the first one's position with a texture coordinate of 1 instead of
    // 0. Sharing those vertices would squeeze the whole texture backwards into the last segment.
    for (int s = 0; s <= segments; ++s) {
      float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      m.vertices.push_back(
          {n * 0.5f + Vec3{0, offset, 0},
           n,
           {static_cast<float>(s) / static_cast<float>(segments),
            1.f - static_cast<float>(r) / static_cast<float>(rings + (stretch > 0 ? 1 : 0))}});
    }
  }
  AddGrid(m, segments, rings + (stretch > 0 ? 1 : 0));
  // Drop the degenerate triangles at the poles.
  std::vector<uint32_t> kept;
  // All vertices of a pole ring coincide, so one triangle of each cell touching a pole has no
  // area. A sphere of 24 segments and 16 rings starts with 768 triangles, loses 24 at each pole
  // and keeps 720.
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
         c = m.vertices[m.indices[i + 2]].position;
    // The comparison is with a small threshold and not with zero because the sine of kPi is not
    // exactly 0 in floats, which leaves the lower pole ring a tiny radius.
    if (Cross(b - a, c - a).sqrMagnitude() > 1e-12f)
      kept.insert(kept.end(), m.indices.begin() + static_cast<long>(i),
                  m.indices.begin() + static_cast<long>(i) + 3);
  }
  m.indices = std::move(kept);
  Orient(m);
  return m;
}
}  // namespace

MeshData MakeSphere(int segments, int rings) {
  return LatLong(segments, rings, 0);
}
MeshData MakeCapsule(int segments, int rings) {
  return LatLong(segments, rings, 0.5f);
}

MeshData MakeCylinder(int segments) {
  segments = std::max(segments, 3);
  MeshData m;
  for (int ring = 0; ring < 2; ++ring)
    for (int s = 0; s <= segments; ++s) {
      float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      Vec3 n{std::cos(phi), 0, std::sin(phi)};
      m.vertices.push_back(
          {n * 0.5f + Vec3{0, ring ? 1.f : -1.f, 0},
           n,
           {static_cast<float>(s) / static_cast<float>(segments), static_cast<float>(ring)}});
    }
  // Has to run before the caps are added, while the mesh holds just the two side rings that
  // AddGrid counts from 0.
  AddGrid(m, segments, 1);
  // The caps repeat the rim positions with vertical normals, since sharing the side's vertices
  // would shade the edge as if it were round. Their texture coordinates map the disc into the unit
  // square around (0.5, 0.5).
  for (float y : {1.f, -1.f}) {
    auto center = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({{0, y, 0}, {0, y, 0}, {0.5f, 0.5f}});
    for (int s = 0; s <= segments; ++s) {
      float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      float c = std::cos(phi), sn = std::sin(phi);
      m.vertices.push_back(
          {{c * 0.5f, y, sn * 0.5f}, {0, y, 0}, {0.5f + c * 0.5f, 0.5f + sn * 0.5f}});
    }
    // The rim starts at center + 1 and has segments + 1 vertices, so the last triangle ends on the
    // repeated first point and no index needs to wrap round.
    for (int s = 0; s < segments; ++s)
      for (uint32_t i : {center, center + 1 + s, center + 2 + s}) m.indices.push_back(i);
  }
  Orient(m);
  return m;
}

std::optional<MeshData> MakePrimitive(std::string_view name) {
  if (name == "box" || name == "cube") return MakeBox();
  if (name == "plane") return MakePlane();
  if (name == "quad") return MakeQuad();
  if (name == "sphere") return MakeSphere();
  if (name == "cylinder") return MakeCylinder();
  if (name == "capsule") return MakeCapsule();
  return std::nullopt;
}

// ---- OBJ ----

namespace {

struct Cursor {
  std::string_view s;
  void SkipSpace() {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  }
  // Returns a view into the line, not a copy. An empty result means the line has no more words,
  // which is how ParseObj ends a face and how a number that is absent fails to parse.
  std::string_view Word() {
    SkipSpace();
    size_t n = 0;
    while (n < s.size() && s[n] != ' ' && s[n] != '\t') ++n;
    std::string_view w = s.substr(0, n);
    s.remove_prefix(n);
    return w;
  }
};

bool ParseFloat(std::string_view w, float& out) {
  if (w.empty()) return false;
  // std::from_chars takes a minus sign but no plus sign, so a leading plus is removed here.
  if (w.front() == '+') w.remove_prefix(1);
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
  // The whole word must be used up, so "1.5x" fails. The finite test is needed because from_chars
  // accepts "inf" and "nan".
  return ec == std::errc() && p == w.data() + w.size() && std::isfinite(out);
}

bool ParseIndex(std::string_view w, long long& out) {
  if (w.empty()) return false;
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
  return ec == std::errc() && p == w.data() + w.size();
}

// The position, texture and normal numbers of one face corner, counted from 1 as in the file, with
// 0 for a part the corner leaves out. Corners with equal keys share a vertex.
struct Key {
  int v, t, n;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  size_t operator()(const Key& k) const {
    // Clashes cost only time, as the map still compares all three numbers.
    return (static_cast<size_t>(k.v) * 73856093u) ^ (static_cast<size_t>(k.t) * 19349663u) ^
           (static_cast<size_t>(k.n) * 83492791u);
  }
};

}  // namespace

std::optional<MeshData> ParseObj(std::string_view text, const std::string& file, std::string* error,
                                 const ObjLimits& limits) {
  int line = 0;
  // Captures `line` by reference, so a message carries the line being read at the time of the
  // failure, and 0 before the first one.
  auto fail = [&](const std::string& why) -> std::optional<MeshData> {
    if (error) *error = fmt::format("{}:{}: {}", file, line, why);
    return std::nullopt;
  };
  if (text.size() > limits.maxBytes) return fail("file larger than the limit");

  std::vector<Vec3> pos, nrm;
  std::vector<Vec2> uvs;
  MeshData m;
  std::unordered_map<Key, uint32_t, KeyHash> seen;
  bool missingNormals = false;

  while (!text.empty()) {
    ++line;
    size_t eol = text.find('\n');
    std::string_view l = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (auto hash = l.find('#'); hash != std::string_view::npos) l = l.substr(0, hash);
    Cursor c{l};
    std::string_view kw = c.Word();
    if (kw.empty()) continue;

    if (kw == "v" || kw == "vn") {
      Vec3 p;
      if (!ParseFloat(c.Word(), p.x) || !ParseFloat(c.Word(), p.y) || !ParseFloat(c.Word(), p.z))
        return fail("expected three finite numbers after '" + std::string(kw) + "'");
      p.z = -p.z;  // right-handed file, left-handed world
      if ((kw == "v" ? pos.size() : nrm.size()) >= limits.maxVertices)
        return fail("too many vertices");
      (kw == "v" ? pos : nrm).push_back(p);
    } else if (kw == "vt") {
      Vec2 t;
      if (!ParseFloat(c.Word(), t.x) || !ParseFloat(c.Word(), t.y))
        return fail("expected two finite numbers after 'vt'");
      if (uvs.size() >= limits.maxVertices) return fail("too many texture coordinates");
      uvs.push_back(t);
    } else if (kw == "f") {
      std::vector<uint32_t> corners;
      for (std::string_view w = c.Word(); !w.empty(); w = c.Word()) {
        if (corners.size() >= 256) return fail("face with more than 256 corners");
        long long idx[3] = {0, 0, 0};
        // Counted anew for each corner, so a face can refer only to entries that stand above it in
        // the file.
        size_t counts[3] = {pos.size(), uvs.size(), nrm.size()};
        for (int part = 0; part < 3; ++part) {
          size_t slash = w.find('/');
          std::string_view token = w.substr(0, slash);
          if (!token.empty() || part == 0) {
            if (!ParseIndex(token, idx[part]))
              return fail("bad face corner '" + std::string(w.substr(0, 40)) + "'");
            long long n = static_cast<long long>(counts[part]);
            // With 8 positions read, -1 becomes 8 and -8 becomes 1, while -9 becomes 0 and is
            // refused below. In "3//5" the middle part is empty, so its number stays 0 and skips
            // this check.
            if (idx[part] < 0) idx[part] += n + 1;  // relative to the end
            if (idx[part] < 1 || idx[part] > n)
              return fail(fmt::format("face index {} out of range (1..{})", token, n));
          }
          if (slash == std::string_view::npos) break;
          w.remove_prefix(slash + 1);
        }
        Key k{static_cast<int>(idx[0]), static_cast<int>(idx[1]), static_cast<int>(idx[2])};
        // The size before the push is the index the new vertex will get, so the map entry is right
        // only because a fresh corner is pushed before the next lookup.
        auto [it, fresh] = seen.try_emplace(k, static_cast<uint32_t>(m.vertices.size()));
        if (fresh) {
          if (m.vertices.size() >= limits.maxVertices) return fail("too many vertices");
          Vertex v;
          v.position = pos[k.v - 1];
          if (k.t) v.uv = uvs[k.t - 1];
          if (k.n)
            v.normal = nrm[k.n - 1];
          else
            missingNormals = true;
          m.vertices.push_back(v);
        }
        corners.push_back(it->second);
      }
      if (corners.size() < 3) return fail("face with fewer than three corners");
      // Mirroring Z turned the file's winding around; fan in reverse to restore it.
      for (size_t i = 1; i + 1 < corners.size(); ++i) {
        // A face with corners 0, 1, 2, 3 gives the triangles (0, 2, 1) and (0, 3, 2).
        m.indices.push_back(corners[0]);
        m.indices.push_back(corners[i + 1]);
        m.indices.push_back(corners[i]);
      }
    } else if (kw == "o" || kw == "g" || kw == "s" || kw == "usemtl" || kw == "mtllib" ||
               kw == "l" || kw == "p" || kw == "vp") {
      continue;  // grouping, smoothing and materials do not change the geometry
    } else {
      return fail("unknown statement '" + std::string(kw.substr(0, 20)) + "'");
    }
  }
  if (m.indices.empty()) return fail("no faces");
  // One corner without a normal is enough to replace all normals of the mesh, including those the
  // file gave.
  if (missingNormals) {
    // Normals from the faces, shared by corners that share a vertex.
    for (auto& v : m.vertices) v.normal = {};
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      Vertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
             &c = m.vertices[m.indices[i + 2]];
      // The cross product is left at its full length, twice the triangle's area, so large faces
      // weigh more in the shared normal. Where the sum cancels to zero, the normal falls back to
      // straight up.
      Vec3 n = Cross(b.position - a.position, c.position - a.position);
      a.normal += n;
      b.normal += n;
      c.normal += n;
    }
    for (auto& v : m.vertices)
      v.normal = v.normal.sqrMagnitude() > 0 ? v.normal.normalized() : Vec3{0, 1, 0};
  }
  m.ComputeBounds();
  return m;
}

}  // namespace wh
