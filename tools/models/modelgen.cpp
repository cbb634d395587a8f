// modelgen: writes the game's models (assets/models/*.glb) from the shapes described below.
// Each model is a set of smooth signed-distance shapes (spheres, ellipsoids, tapered capsules,
// rounded boxes) blended together, sampled on a grid and meshed with surface nets, then
// simplified and reordered with meshoptimizer. Skinned models weight each vertex to the bones of
// the shapes nearest to it. The output is byte for byte the same on every run:
//   modelgen OUT_DIR [NAME...]      (no names: every model)
// Coordinates here are the engine's (left-handed, +Y up, +Z the model's front); the glTF
// written is right-handed, so X is mirrored on the way out.
#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

struct V3 {
  float x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}
float Dot(V3 a, V3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Len(V3 a) {
  return std::sqrt(Dot(a, a));
}
V3 Abs(V3 a) {
  return {std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)};
}
V3 Max0(V3 a) {
  return {std::max(a.x, 0.f), std::max(a.y, 0.f), std::max(a.z, 0.f)};
}
V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The direction at angle `a` about +Y from +Z: (sin a, 0, cos a). Summed from the series in
// double rather than taken from the library: a compiler may fold std::sin/std::cos of a known
// angle with its own arithmetic (clang rounds the double result, while glibc's cosf at run time
// is an ulp off for some angles), and the files must come out the same from every build.
V3 Heading(float a) {
  double x = a, s = 0, c = 0, term = 1;  // term: x^n / n!
  for (int n = 0; n < 40; ++n) {
    if (n % 4 == 0) c += term;
    if (n % 4 == 1) s += term;
    if (n % 4 == 2) c -= term;
    if (n % 4 == 3) s -= term;
    term = term * x / (n + 1);
  }
  return {static_cast<float>(s), 0, static_cast<float>(c)};
}

enum class Kind { Sphere, Ellipsoid, Capsule, Box };

struct Shape {
  Kind kind;
  V3 a, b;               // centre (or the ends of a capsule); b: half sizes of a box or ellipsoid
  float r1 = 0, r2 = 0;  // radii at a and b; the rounding of a box
  int mat = 0;
  int bone = 0;
  float blend = 0.01f;  // how far it melts into what came before
  bool carve = false;   // subtracts instead of adding
};

float ShapeDistance(const Shape& s, V3 p) {
  switch (s.kind) {
    case Kind::Sphere:
      return Len(p - s.a) - s.r1;
    case Kind::Ellipsoid: {
      V3 q = p - s.a;
      V3 k0{q.x / s.b.x, q.y / s.b.y, q.z / s.b.z};
      V3 k1{q.x / (s.b.x * s.b.x), q.y / (s.b.y * s.b.y), q.z / (s.b.z * s.b.z)};
      float l0 = Len(k0), l1 = Len(k1);
      return l1 > 1e-9f ? l0 * (l0 - 1) / l1 : -std::min(s.b.x, std::min(s.b.y, s.b.z));
    }
    case Kind::Capsule: {
      V3 pa = p - s.a, ba = s.b - s.a;
      float t = std::clamp(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-12f), 0.f, 1.f);
      return Len(pa - ba * t) - (s.r1 + (s.r2 - s.r1) * t);
    }
    case Kind::Box: {
      V3 q = Abs(p - s.a) - s.b + V3{s.r1, s.r1, s.r1};
      return Len(Max0(q)) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.f) - s.r1;
    }
  }
  return 1e9f;
}

float SMin(float a, float b, float k) {
  if (k <= 0) return std::min(a, b);
  float h = std::max(k - std::fabs(a - b), 0.f) / k;
  return std::min(a, b) - h * h * k * 0.25f;
}

struct MaterialDef {
  std::string name;
  std::array<float, 4> color;
  std::string texture;  // a texture the engine makes ("wood", "plaster", "fabric", ...)
  std::array<float, 2> tiling{1, 1};
  float specular = 0;
  std::array<float, 3> emission{0, 0, 0};
};

struct Bone {
  std::string name;
  int parent;
  V3 pos;  // where it stands in the model, at rest
};

struct ModelDef {
  std::string name;
  V3 lo, hi;
  float cell;
  std::vector<MaterialDef> materials;
  std::vector<Shape> shapes;
  std::vector<Bone> bones;  // empty: not skinned
  float keep = 0.05f;       // share of triangles the simplifier aims for
  float error = 0.004f;     // how far (a share of its size) simplifying may move the surface
};

struct Sdf {
  const ModelDef& m;
  float operator()(V3 p) const {
    float d = 1e9f;
    for (const Shape& s : m.shapes) {
      float e = ShapeDistance(s, p);
      d = s.carve ? -SMin(-d, e, s.blend) : SMin(d, e, s.blend);
    }
    return d;
  }
  // The shape whose surface is nearest: its material and bone.
  const Shape& Nearest(V3 p) const {
    const Shape* best = &m.shapes[0];
    float bd = 1e9f;
    for (const Shape& s : m.shapes) {
      float e = std::fabs(ShapeDistance(s, p));
      if (e < bd) {
        bd = e;
        best = &s;
      }
    }
    return *best;
  }
};

struct Vtx {
  float p[3], n[3], uv[2];
  uint8_t j[4];
  float w[4];
};

struct Part {
  std::vector<Vtx> v;
  std::vector<uint32_t> idx;
};

// Surface nets: one vertex per cell the surface passes through (the mean of its edge crossings),
// one quad per grid edge that crosses it.
void Mesh(const ModelDef& m, std::vector<Part>& parts) {
  Sdf f{m};
  const float h = m.cell;
  const int nx = static_cast<int>(std::ceil((m.hi.x - m.lo.x) / h)) + 1;
  const int ny = static_cast<int>(std::ceil((m.hi.y - m.lo.y) / h)) + 1;
  const int nz = static_cast<int>(std::ceil((m.hi.z - m.lo.z) / h)) + 1;
  auto at = [&](int i, int j, int k) { return (static_cast<size_t>(k) * ny + j) * nx + i; };
  auto pos = [&](int i, int j, int k) {
    return V3{m.lo.x + i * h, m.lo.y + j * h, m.lo.z + k * h};
  };
  std::vector<float> d(static_cast<size_t>(nx) * ny * nz);
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) d[at(i, j, k)] = f(pos(i, j, k));

  std::vector<int> cellVert(d.size(), -1);
  std::vector<V3> verts;
  static const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                   {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  static const int edge[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                  {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (int k = 0; k + 1 < nz; ++k)
    for (int j = 0; j + 1 < ny; ++j)
      for (int i = 0; i + 1 < nx; ++i) {
        float c[8];
        int inside = 0;
        for (int q = 0; q < 8; ++q) {
          c[q] = d[at(i + corner[q][0], j + corner[q][1], k + corner[q][2])];
          inside += c[q] < 0 ? 1 : 0;
        }
        if (inside == 0 || inside == 8) continue;
        V3 sum;
        int n = 0;
        for (auto& e : edge) {
          float a = c[e[0]], b = c[e[1]];
          if ((a < 0) == (b < 0)) continue;
          float t = a / (a - b);
          V3 pa = pos(i + corner[e[0]][0], j + corner[e[0]][1], k + corner[e[0]][2]);
          V3 pb = pos(i + corner[e[1]][0], j + corner[e[1]][1], k + corner[e[1]][2]);
          sum = sum + (pa + (pb - pa) * t);
          ++n;
        }
        cellVert[at(i, j, k)] = static_cast<int>(verts.size());
        verts.push_back(sum * (1.f / static_cast<float>(n)));
      }

  std::vector<std::array<uint32_t, 3>> tris;
  auto quad = [&](int a, int b, int c, int e) {
    if (a < 0 || b < 0 || c < 0 || e < 0) return;
    tris.push_back({static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c)});
    tris.push_back({static_cast<uint32_t>(a), static_cast<uint32_t>(c), static_cast<uint32_t>(e)});
  };
  for (int k = 1; k + 1 < nz; ++k)
    for (int j = 1; j + 1 < ny; ++j)
      for (int i = 1; i + 1 < nx; ++i) {
        float c0 = d[at(i, j, k)];
        if ((c0 < 0) != (d[at(i + 1, j, k)] < 0))
          quad(cellVert[at(i, j - 1, k - 1)], cellVert[at(i, j, k - 1)], cellVert[at(i, j, k)],
               cellVert[at(i, j - 1, k)]);
        if ((c0 < 0) != (d[at(i, j + 1, k)] < 0))
          quad(cellVert[at(i - 1, j, k - 1)], cellVert[at(i, j, k - 1)], cellVert[at(i, j, k)],
               cellVert[at(i - 1, j, k)]);
        if ((c0 < 0) != (d[at(i, j, k + 1)] < 0))
          quad(cellVert[at(i - 1, j - 1, k)], cellVert[at(i, j - 1, k)], cellVert[at(i, j, k)],
               cellVert[at(i - 1, j, k)]);
      }

  auto gradient = [&](V3 p) {
    float e = h * 0.5f;
    V3 g{f(p + V3{e, 0, 0}) - f(p - V3{e, 0, 0}), f(p + V3{0, e, 0}) - f(p - V3{0, e, 0}),
         f(p + V3{0, 0, e}) - f(p - V3{0, 0, e})};
    float l = Len(g);
    return l > 1e-12f ? g * (1 / l) : V3{0, 1, 0};
  };

  // Per vertex: normal, box-projected texture coordinates and bone weights.
  std::vector<Vtx> all(verts.size());
  for (size_t i = 0; i < verts.size(); ++i) {
    V3 p = verts[i], n = gradient(p);
    Vtx& v = all[i];
    v.p[0] = p.x, v.p[1] = p.y, v.p[2] = p.z;
    v.n[0] = n.x, v.n[1] = n.y, v.n[2] = n.z;
    V3 a = Abs(n);
    if (a.x >= a.y && a.x >= a.z)
      v.uv[0] = p.z, v.uv[1] = -p.y;
    else if (a.y >= a.z)
      v.uv[0] = p.x, v.uv[1] = p.z;
    else
      v.uv[0] = p.x, v.uv[1] = -p.y;
    std::memset(v.j, 0, sizeof v.j);
    v.w[0] = 1, v.w[1] = v.w[2] = v.w[3] = 0;
    if (!m.bones.empty()) {
      std::vector<float> near(m.bones.size(), 1e9f);
      for (const Shape& s : m.shapes)
        if (!s.carve)
          near[static_cast<size_t>(s.bone)] =
              std::min(near[static_cast<size_t>(s.bone)], std::max(ShapeDistance(s, p), 0.f));
      float best = *std::min_element(near.begin(), near.end());
      std::vector<std::pair<float, int>> w;
      for (size_t b = 0; b < near.size(); ++b)
        w.push_back({std::exp(-(near[b] - best) / 0.02f), static_cast<int>(b)});
      std::stable_sort(w.begin(), w.end(), [](auto& x, auto& y) { return x.first > y.first; });
      float sum = 0;
      for (size_t q = 0; q < 4 && q < w.size(); ++q) sum += w[q].first;
      for (size_t q = 0; q < 4 && q < w.size(); ++q) {
        v.j[q] = static_cast<uint8_t>(w[q].second);
        v.w[q] = w[q].first / sum;
      }
    }
  }

  // Each triangle goes to the material of the shape nearest to its middle, turned so that it
  // faces out of the shape.
  std::vector<std::vector<std::array<uint32_t, 3>>> byMat(m.materials.size());
  for (auto& t : tris) {
    V3 a = verts[t[0]], b = verts[t[1]], c = verts[t[2]];
    V3 mid = (a + b + c) * (1.f / 3);
    if (Dot(Cross(b - a, c - a), gradient(mid)) < 0) std::swap(t[1], t[2]);
    byMat[static_cast<size_t>(Sdf{m}.Nearest(mid).mat)].push_back(t);
  }
  for (size_t mi = 0; mi < byMat.size(); ++mi) {
    Part part;
    std::map<uint32_t, uint32_t> remap;
    for (auto& t : byMat[mi])
      for (uint32_t x : t) {
        auto [it, fresh] = remap.emplace(x, static_cast<uint32_t>(part.v.size()));
        if (fresh) part.v.push_back(all[x]);
        part.idx.push_back(it->second);
      }
    if (part.idx.empty()) {
      parts.push_back({});
      continue;
    }
    // Fewer triangles where the surface is flat; the borders between materials stay put so
    // that no cracks open between them.
    std::vector<uint32_t> simple(part.idx.size());
    size_t target = static_cast<size_t>(static_cast<float>(part.idx.size()) * m.keep) / 3 * 3;
    size_t n = meshopt_simplify(simple.data(), part.idx.data(), part.idx.size(), part.v[0].p,
                                part.v.size(), sizeof(Vtx), target, m.error,
                                meshopt_SimplifyLockBorder, nullptr);
    simple.resize(n);
    meshopt_optimizeVertexCache(simple.data(), simple.data(), simple.size(), part.v.size());
    std::vector<Vtx> packed(part.v.size());
    size_t nv = meshopt_optimizeVertexFetch(packed.data(), simple.data(), simple.size(),
                                            part.v.data(), part.v.size(), sizeof(Vtx));
    packed.resize(nv);
    part.v = std::move(packed);
    part.idx = std::move(simple);
    parts.push_back(std::move(part));
  }
}

// ---- glb output ----

struct Bin {
  std::string bytes;
  nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();
  int Add(const void* data, size_t size, int componentType, const char* type, size_t count,
          nlohmann::json extra = nlohmann::json::object()) {
    while (bytes.size() % 4) bytes.push_back('\0');
    nlohmann::json v = {{"buffer", 0}, {"byteOffset", bytes.size()}, {"byteLength", size}};
    bytes.append(static_cast<const char*>(data), size);
    views.push_back(v);
    nlohmann::json a = {{"bufferView", views.size() - 1},
                        {"componentType", componentType},
                        {"type", type},
                        {"count", count}};
    a.update(extra);
    accessors.push_back(a);
    return static_cast<int>(accessors.size() - 1);
  }
};

std::string Glb(const ModelDef& m, const std::vector<Part>& parts) {
  Bin bin;
  nlohmann::json prims = nlohmann::json::array();
  bool skinned = !m.bones.empty();
  for (size_t mi = 0; mi < parts.size(); ++mi) {
    const Part& p = parts[mi];
    if (p.idx.empty()) continue;
    std::vector<float> P, N, T, W;
    std::vector<uint8_t> J;
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const Vtx& v : p.v) {
      // Mirrored X: glTF is right-handed.
      float q[3] = {-v.p[0], v.p[1], v.p[2]};
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], q[c]);
        hi[c] = std::max(hi[c], q[c]);
      }
      P.insert(P.end(), q, q + 3);
      N.insert(N.end(), {-v.n[0], v.n[1], v.n[2]});
      T.insert(T.end(), {v.uv[0], v.uv[1]});
      J.insert(J.end(), v.j, v.j + 4);
      W.insert(W.end(), v.w, v.w + 4);
    }
    std::vector<uint32_t> I;
    for (size_t i = 0; i + 2 < p.idx.size(); i += 3)
      I.insert(I.end(), {p.idx[i], p.idx[i + 2], p.idx[i + 1]});
    nlohmann::json attrs;
    attrs["POSITION"] = bin.Add(P.data(), P.size() * 4, 5126, "VEC3", p.v.size(),
                                {{"min", {lo[0], lo[1], lo[2]}}, {"max", {hi[0], hi[1], hi[2]}}});
    attrs["NORMAL"] = bin.Add(N.data(), N.size() * 4, 5126, "VEC3", p.v.size());
    attrs["TEXCOORD_0"] = bin.Add(T.data(), T.size() * 4, 5126, "VEC2", p.v.size());
    if (skinned) {
      attrs["JOINTS_0"] = bin.Add(J.data(), J.size(), 5121, "VEC4", p.v.size());
      attrs["WEIGHTS_0"] = bin.Add(W.data(), W.size() * 4, 5126, "VEC4", p.v.size());
    }
    int ind = bin.Add(I.data(), I.size() * 4, 5125, "SCALAR", I.size());
    prims.push_back({{"attributes", attrs}, {"indices", ind}, {"material", mi}, {"mode", 4}});
  }
  nlohmann::json mats = nlohmann::json::array();
  for (const MaterialDef& md : m.materials) {
    nlohmann::json j = {
        {"name", md.name},
        {"pbrMetallicRoughness",
         {{"baseColorFactor", md.color}, {"metallicFactor", 0}, {"roughnessFactor", 1}}}};
    if (md.emission != std::array<float, 3>{0, 0, 0}) j["emissiveFactor"] = md.emission;
    nlohmann::json extras = nlohmann::json::object();
    if (!md.texture.empty()) extras["texture"] = md.texture, extras["tiling"] = md.tiling;
    if (md.specular > 0) extras["specular"] = md.specular;
    if (!extras.empty()) j["extras"] = extras;
    mats.push_back(j);
  }
  nlohmann::json nodes = nlohmann::json::array(), sceneNodes = nlohmann::json::array();
  nlohmann::json doc;
  if (skinned) {
    std::vector<float> ibm;
    for (size_t b = 0; b < m.bones.size(); ++b) {
      const Bone& bone = m.bones[b];
      V3 local =
          bone.parent < 0 ? bone.pos : bone.pos - m.bones[static_cast<size_t>(bone.parent)].pos;
      nlohmann::json n = {{"name", bone.name}, {"translation", {-local.x, local.y, local.z}}};
      nlohmann::json kids = nlohmann::json::array();
      for (size_t c = 0; c < m.bones.size(); ++c)
        if (m.bones[c].parent == static_cast<int>(b)) kids.push_back(c);
      if (!kids.empty()) n["children"] = kids;
      nodes.push_back(n);
      if (bone.parent < 0) sceneNodes.push_back(b);
      // Rest poses only translate, so the inverse bind is the opposite translation.
      float mtx[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, bone.pos.x, -bone.pos.y, -bone.pos.z, 1};
      ibm.insert(ibm.end(), mtx, mtx + 16);
    }
    int acc = bin.Add(ibm.data(), ibm.size() * 4, 5126, "MAT4", m.bones.size());
    nlohmann::json joints = nlohmann::json::array();
    for (size_t b = 0; b < m.bones.size(); ++b) joints.push_back(b);
    doc["skins"] = {
        {{"name", m.name}, {"joints", joints}, {"inverseBindMatrices", acc}, {"skeleton", 0}}};
    nodes.push_back({{"name", m.name}, {"mesh", 0}, {"skin", 0}});
  } else {
    nodes.push_back({{"name", m.name}, {"mesh", 0}});
  }
  sceneNodes.push_back(nodes.size() - 1);
  while (bin.bytes.size() % 4) bin.bytes.push_back('\0');
  doc["asset"] = {{"version", "2.0"}, {"generator", "wakehouse modelgen"}};
  doc["scene"] = 0;
  doc["scenes"] = {{{"nodes", sceneNodes}}};
  doc["nodes"] = nodes;
  doc["meshes"] = {{{"name", m.name}, {"primitives", prims}}};
  doc["materials"] = mats;
  doc["accessors"] = bin.accessors;
  doc["bufferViews"] = bin.views;
  doc["buffers"] = {{{"byteLength", bin.bytes.size()}}};
  std::string json = doc.dump();
  while (json.size() % 4) json.push_back(' ');
  std::string out;
  auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  out.append("glTF");
  u32(2);
  u32(static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.bytes.size()));
  u32(static_cast<uint32_t>(json.size()));
  u32(0x4E4F534Au);
  out += json;
  u32(static_cast<uint32_t>(bin.bytes.size()));
  u32(0x004E4942u);
  out += bin.bytes;
  return out;
}

// ---- the models ----

Shape Sph(V3 c, float r, int mat, int bone = 0, float k = 0.01f) {
  return {Kind::Sphere, c, {}, r, 0, mat, bone, k, false};
}
Shape Ell(V3 c, V3 half, int mat, int bone = 0, float k = 0.01f) {
  return {Kind::Ellipsoid, c, half, 0, 0, mat, bone, k, false};
}
Shape Cap(V3 a, V3 b, float r1, float r2, int mat, int bone = 0, float k = 0.01f) {
  return {Kind::Capsule, a, b, r1, r2, mat, bone, k, false};
}
Shape Box(V3 c, V3 half, float round, int mat, float k = 0.f) {
  return {Kind::Box, c, half, round, 0, mat, 0, k, false};
}
Shape Carve(Shape s) {
  s.carve = true;
  return s;
}

// The old woman, standing on the origin and facing +Z; her bones stand where the rig of the
// Enemy prefab has them at rest.
ModelDef OldWoman() {
  ModelDef m;
  m.name = "old_woman";
  m.lo = {-0.44f, -0.02f, -0.36f};
  m.hi = {0.44f, 1.82f, 0.40f};
  m.cell = 0.008f;
  m.keep = 0.12f;
  // Slot 0 is the look's material (character selection replaces it); the others are her own.
  m.materials = {{"Dress", {0.085f, 0.07f, 0.075f, 1}, "fabric", {3, 3}},
                 {"Skin", {0.40f, 0.35f, 0.31f, 1}, "", {1, 1}, 0.08f},
                 {"Hair", {0.30f, 0.30f, 0.29f, 1}, "", {1, 1}, 0.15f},
                 {"Eyes", {0.05f, 0.03f, 0.03f, 1}, "", {1, 1}, 1.0f, {0.24f, 0.03f, 0.02f}},
                 {"Shawl", {0.19f, 0.17f, 0.16f, 1}, "fabric", {4, 4}}};
  enum { kBody, kHead, kEyeL, kEyeR, kArmL, kArmR };
  m.bones = {{"Body", -1, {0, 1.0f, 0}},
             {"Head", kBody, {0, 1.6f, 0.05f}},
             {"EyeL", kHead, {-0.04f, 1.65f, 0.15f}},
             {"EyeR", kHead, {0.04f, 1.65f, 0.15f}},
             {"ArmL", kBody, {-0.25f, 1.4f, 0}},
             {"ArmR", kBody, {0.25f, 1.4f, 0}}};
  const int D = 0, S = 1, H = 2, E = 3, W = 4;
  auto& s = m.shapes;
  // A long dress down to the floor, wider at the hem, with a few folds.
  s.push_back(Cap({0, 0.03f, 0}, {0, 0.95f, 0.0f}, 0.30f, 0.16f, D, kBody, 0));
  for (int i = 0; i < 7; ++i) {
    float a = 0.45f + static_cast<float>(i) * 0.9f;
    V3 dir = Heading(a);
    s.push_back(Cap(dir * 0.27f + V3{0, 0.03f, 0}, dir * 0.13f + V3{0, 0.8f, 0}, 0.04f, 0.02f, D,
                    kBody, 0.05f));
  }
  // A stooped back: the chest leans forward over a hump under the shawl.
  s.push_back(Cap({0, 0.92f, 0}, {0, 1.36f, 0.05f}, 0.17f, 0.14f, D, kBody, 0.06f));
  s.push_back(Sph({0, 1.34f, -0.07f}, 0.13f, W, kBody, 0.08f));
  s.push_back(Ell({0, 1.32f, 0.0f}, {0.25f, 0.11f, 0.19f}, W, kBody, 0.05f));
  s.push_back(Cap({-0.22f, 1.39f, 0.02f}, {0.22f, 1.39f, 0.02f}, 0.07f, 0.07f, W, kBody, 0.05f));
  // The neck reaching forward to the head.
  s.push_back(Cap({0, 1.40f, 0.03f}, {0, 1.53f, 0.07f}, 0.048f, 0.04f, S, kHead, 0.03f));
  // Head: skull, hollow cheeks, heavy brow, long nose, thin mouth, chin.
  s.push_back(Ell({0, 1.61f, 0.045f}, {0.092f, 0.118f, 0.108f}, S, kHead, 0.02f));
  s.push_back(Ell({0, 1.535f, 0.085f}, {0.058f, 0.05f, 0.065f}, S, kHead, 0.03f));
  s.push_back(
      Cap({-0.062f, 1.683f, 0.13f}, {0.062f, 1.683f, 0.13f}, 0.02f, 0.02f, S, kHead, 0.02f));
  s.push_back(Cap({0, 1.668f, 0.15f}, {0, 1.605f, 0.178f}, 0.011f, 0.019f, S, kHead, 0.012f));
  s.push_back(Sph({-0.058f, 1.61f, 0.12f}, 0.028f, S, kHead, 0.02f));
  s.push_back(Sph({0.058f, 1.61f, 0.12f}, 0.028f, S, kHead, 0.02f));
  s.push_back(Carve(
      Cap({-0.028f, 1.566f, 0.142f}, {0.028f, 1.566f, 0.142f}, 0.007f, 0.007f, S, kHead, 0.008f)));
  s.push_back(Carve(Sph({-0.07f, 1.585f, 0.13f}, 0.03f, S, kHead, 0.03f)));
  s.push_back(Carve(Sph({0.07f, 1.585f, 0.13f}, 0.03f, S, kHead, 0.03f)));
  // Deep eye sockets with the eyes far back in them.
  s.push_back(Carve(Sph({-0.04f, 1.648f, 0.152f}, 0.03f, S, kHead, 0.018f)));
  s.push_back(Carve(Sph({0.04f, 1.648f, 0.152f}, 0.03f, S, kHead, 0.018f)));
  s.push_back(Sph({-0.04f, 1.648f, 0.134f}, 0.021f, E, kEyeL, 0));
  s.push_back(Sph({0.04f, 1.648f, 0.134f}, 0.021f, E, kEyeR, 0));
  // Grey hair pulled back over the skull into a bun.
  s.push_back(Ell({0, 1.648f, 0.018f}, {0.1f, 0.1f, 0.102f}, H, kHead, 0.015f));
  s.push_back(Sph({0, 1.70f, -0.085f}, 0.055f, H, kHead, 0.02f));
  s.push_back(Sph({0, 1.735f, -0.105f}, 0.03f, H, kHead, 0.02f));
  // Long arms in long sleeves, and long bony hands hanging past the hips.
  for (int side = -1; side <= 1; side += 2) {
    float x = static_cast<float>(side);
    int bone = side < 0 ? kArmL : kArmR;
    s.push_back(
        Cap({0.25f * x, 1.38f, 0.0f}, {0.27f * x, 1.07f, 0.05f}, 0.055f, 0.045f, D, bone, 0.03f));
    s.push_back(
        Cap({0.27f * x, 1.07f, 0.05f}, {0.26f * x, 0.83f, 0.08f}, 0.045f, 0.036f, D, bone, 0.02f));
    s.push_back(
        Cap({0.26f * x, 0.84f, 0.08f}, {0.26f * x, 0.80f, 0.082f}, 0.024f, 0.026f, S, bone, 0.01f));
    s.push_back(Ell({0.26f * x, 0.755f, 0.085f}, {0.02f, 0.048f, 0.038f}, S, bone, 0.012f));
    for (int f = 0; f < 4; ++f) {
      float dz = -0.026f + static_cast<float>(f) * 0.0175f;
      float len = f == 0 || f == 3 ? 0.085f : 0.105f;
      s.push_back(Cap({0.262f * x, 0.715f, 0.085f + dz},
                      {0.268f * x, 0.715f - len, 0.092f + dz * 1.2f}, 0.0105f, 0.0085f, S, bone,
                      0.006f));
    }
    s.push_back(Cap({0.255f * x, 0.74f, 0.118f}, {0.25f * x, 0.68f, 0.135f}, 0.011f, 0.009f, S,
                    bone, 0.008f));
  }
  return m;
}

MaterialDef Wood(float shade = 1) {
  return {"Wood", {0.95f * shade, 0.88f * shade, 0.80f * shade, 1}, "wood", {1, 1}, 0.05f};
}
MaterialDef Brass() {
  return {"Brass", {0.62f, 0.50f, 0.28f, 1}, "", {1, 1}, 0.9f};
}

// A bed 1.2 m wide and 2 m long, headboard on +Z, open underneath (one can hide under it).
ModelDef Bed() {
  ModelDef m{"bed", {-0.64f, -0.02f, -1.04f}, {0.64f, 1.24f, 1.04f}, 0.015f};
  m.materials = {Wood(0.9f),
                 {"Sheet", {0.70f, 0.68f, 0.60f, 1}, "fabric", {2, 2}},
                 {"Blanket", {0.34f, 0.12f, 0.10f, 1}, "fabric", {3, 3}}};
  auto& s = m.shapes;
  s.push_back(Box({0, 0.5f, 0}, {0.6f, 0.06f, 0.98f}, 0.01f, 0));
  for (float x : {-0.56f, 0.56f})
    for (float z : {-0.95f, 0.95f})
      s.push_back(Box({x, 0.3f, z}, {0.035f, 0.3f, 0.035f}, 0.008f, 0));
  s.push_back(Box({0, 0.85f, 0.97f}, {0.6f, 0.35f, 0.03f}, 0.01f, 0));
  s.push_back(Cap({-0.6f, 1.2f, 0.97f}, {0.6f, 1.2f, 0.97f}, 0.03f, 0.03f, 0));
  for (float x : {-0.6f, 0.6f})
    s.push_back(Cap({x, 0.02f, 0.97f}, {x, 1.2f, 0.97f}, 0.04f, 0.04f, 0));
  s.push_back(Box({0, 0.6f, -0.97f}, {0.6f, 0.12f, 0.03f}, 0.01f, 0));
  s.push_back(Box({0, 0.65f, 0}, {0.56f, 0.09f, 0.94f}, 0.06f, 1, 0.01f));
  s.push_back(Ell({0, 0.78f, 0.72f}, {0.4f, 0.07f, 0.16f}, 1, 0, 0.03f));
  s.push_back(Box({0, 0.72f, -0.3f}, {0.6f, 0.05f, 0.66f}, 0.04f, 2, 0.04f));
  s.push_back(Box({0, 0.58f, -0.3f}, {0.61f, 0.14f, 0.64f}, 0.03f, 2, 0.02f));
  return m;
}

// A chest 1.1 m wide and 0.65 m high, big enough to hide in: the body (open at the top) and its
// lid, hinged on the back edge. Front on +Z.
ModelDef ChestBody() {
  ModelDef m{"chest_body", {-0.6f, -0.02f, -0.37f}, {0.6f, 0.64f, 0.37f}, 0.012f};
  m.materials = {Wood(0.8f), {"Iron", {0.22f, 0.2f, 0.19f, 1}, "", {1, 1}, 0.6f}};
  auto& s = m.shapes;
  s.push_back(Box({0, 0.3f, 0}, {0.55f, 0.3f, 0.32f}, 0.015f, 0));
  for (float x : {-0.36f, 0.36f})
    s.push_back(Box({x, 0.3f, 0}, {0.025f, 0.305f, 0.325f}, 0.004f, 1));
  for (float x : {-0.53f, 0.53f})
    s.push_back(Cap({x, 0.42f, -0.06f}, {x, 0.42f, 0.06f}, 0.012f, 0.012f, 1, 0, 0.004f));
  s.push_back(Carve(Box({0, 0.4f, 0}, {0.51f, 0.3f, 0.28f}, 0.01f, 0)));
  s.push_back(Box({0, 0.52f, 0.325f}, {0.05f, 0.06f, 0.01f}, 0.005f, 1));
  return m;
}
ModelDef ChestLid() {
  // In the frame of its hinge: the lid reaches forward (+Z) from the back edge.
  ModelDef m{"chest_lid", {-0.6f, -0.03f, -0.03f}, {0.6f, 0.18f, 0.68f}, 0.012f};
  m.materials = {Wood(0.8f), {"Iron", {0.22f, 0.2f, 0.19f, 1}, "", {1, 1}, 0.6f}};
  auto& s = m.shapes;
  s.push_back(Box({0, 0.02f, 0.32f}, {0.555f, 0.025f, 0.325f}, 0.01f, 0));
  s.push_back(Ell({0, 0.04f, 0.32f}, {0.55f, 0.11f, 0.32f}, 0, 0, 0.02f));
  for (float x : {-0.36f, 0.36f})
    s.push_back(Ell({x, 0.045f, 0.32f}, {0.026f, 0.115f, 0.326f}, 1, 0, 0));
  s.push_back(Carve(Box({0, -0.1f, 0.32f}, {0.7f, 0.1f, 0.45f}, 0, 0)));
  s.push_back(Box({0, 0.0f, 0.645f}, {0.05f, 0.04f, 0.01f}, 0.005f, 1));
  return m;
}

// A tall wardrobe, doors on +Z.
ModelDef Wardrobe() {
  ModelDef m{"wardrobe", {-0.56f, -0.02f, -0.32f}, {0.56f, 2.12f, 0.34f}, 0.015f};
  m.materials = {Wood(0.7f), Brass()};
  auto& s = m.shapes;
  s.push_back(Box({0, 1.05f, 0}, {0.5f, 0.95f, 0.28f}, 0.01f, 0));
  s.push_back(Box({0, 2.04f, 0.01f}, {0.54f, 0.05f, 0.31f}, 0.015f, 0));
  s.push_back(Box({0, 0.08f, 0.01f}, {0.52f, 0.06f, 0.3f}, 0.01f, 0));
  s.push_back(Carve(Box({0, 1.05f, 0.29f}, {0.006f, 0.9f, 0.03f}, 0, 0)));
  for (float x : {-0.25f, 0.25f}) {
    s.push_back(Carve(Box({x, 1.45f, 0.29f}, {0.18f, 0.4f, 0.012f}, 0.01f, 0)));
    s.push_back(Carve(Box({x, 0.6f, 0.29f}, {0.18f, 0.3f, 0.012f}, 0.01f, 0)));
  }
  for (float x : {-0.05f, 0.05f}) s.push_back(Sph({x, 1.05f, 0.305f}, 0.022f, 1));
  return m;
}

ModelDef Table() {
  ModelDef m{"table", {-0.66f, -0.02f, -0.41f}, {0.66f, 0.8f, 0.41f}, 0.012f};
  m.materials = {Wood(0.85f)};
  auto& s = m.shapes;
  s.push_back(Box({0, 0.74f, 0}, {0.6f, 0.022f, 0.36f}, 0.008f, 0));
  s.push_back(Box({0, 0.67f, 0}, {0.53f, 0.05f, 0.29f}, 0.005f, 0));
  s.push_back(Carve(Box({0, 0.66f, 0}, {0.51f, 0.06f, 0.27f}, 0, 0)));
  for (float x : {-0.52f, 0.52f})
    for (float z : {-0.28f, 0.28f}) s.push_back(Cap({x, 0.0f, z}, {x, 0.72f, z}, 0.025f, 0.03f, 0));
  return m;
}

// Seat 0.45 m high, back on -Z (as the box chair had it).
ModelDef Chair() {
  ModelDef m{"chair", {-0.27f, -0.02f, -0.27f}, {0.27f, 1.0f, 0.27f}, 0.01f};
  m.materials = {Wood(0.9f)};
  auto& s = m.shapes;
  s.push_back(Box({0, 0.45f, 0}, {0.225f, 0.022f, 0.225f}, 0.008f, 0));
  for (float x : {-0.19f, 0.19f})
    for (float z : {-0.19f, 0.19f}) s.push_back(Cap({x, 0.0f, z}, {x, 0.45f, z}, 0.018f, 0.02f, 0));
  for (float x : {-0.19f, 0.19f})
    s.push_back(Cap({x, 0.45f, -0.2f}, {x, 0.95f, -0.21f}, 0.02f, 0.018f, 0));
  s.push_back(Box({0, 0.92f, -0.21f}, {0.2f, 0.04f, 0.015f}, 0.008f, 0));
  for (float x : {-0.1f, 0.0f, 0.1f})
    s.push_back(Box({x, 0.7f, -0.205f}, {0.018f, 0.2f, 0.01f}, 0.004f, 0));
  for (float z : {-0.19f, 0.19f})
    s.push_back(Cap({-0.19f, 0.15f, z}, {0.19f, 0.15f, z}, 0.011f, 0.011f, 0));
  return m;
}

// A door leaf in the frame of its hinge: 1.1 m wide along +Z, 2.3 m tall, 6 cm thick, panelled,
// with a lever handle on either side at z = 1.0.
ModelDef DoorLeaf() {
  ModelDef m{"door_leaf", {-0.12f, -0.02f, 0.0f}, {0.12f, 2.32f, 1.18f}, 0.012f};
  m.materials = {Wood(0.75f), Brass()};
  auto& s = m.shapes;
  s.push_back(Box({0, 1.15f, 0.6f}, {0.03f, 1.15f, 0.55f}, 0.006f, 0));
  for (float y : {0.55f, 1.55f})
    for (float x : {-0.032f, 0.032f})
      s.push_back(Carve(Box({x, y, 0.6f}, {0.008f, 0.36f, 0.4f}, 0.01f, 0, 0.01f)));
  for (float x : {-1.f, 1.f}) {
    s.push_back(Box({0.036f * x, 1.05f, 1.0f}, {0.006f, 0.09f, 0.025f}, 0.004f, 1));
    s.push_back(
        Cap({0.036f * x, 1.09f, 1.0f}, {0.07f * x, 1.09f, 1.0f}, 0.011f, 0.011f, 1, 0, 0.005f));
    s.push_back(
        Cap({0.07f * x, 1.09f, 1.0f}, {0.07f * x, 1.09f, 0.88f}, 0.011f, 0.009f, 1, 0, 0.008f));
    s.push_back(Carve(Box({0.042f * x, 1.0f, 1.0f}, {0.004f, 0.012f, 0.004f}, 0, 1)));
  }
  return m;
}

// The frame around a door opening 1.2 m wide (z 0..1.2) and 2.35 m tall, in a wall along Z.
ModelDef DoorFrame() {
  ModelDef m{"door_frame", {-0.12f, -0.02f, -0.1f}, {0.12f, 2.5f, 1.3f}, 0.012f};
  m.materials = {Wood(0.6f)};
  auto& s = m.shapes;
  for (float z : {-0.04f, 1.24f}) s.push_back(Box({0, 1.2f, z}, {0.08f, 1.2f, 0.04f}, 0.008f, 0));
  s.push_back(Box({0, 2.39f, 0.6f}, {0.08f, 0.04f, 0.68f}, 0.008f, 0));
  s.push_back(Box({0, 2.45f, 0.6f}, {0.1f, 0.02f, 0.7f}, 0.006f, 0));
  return m;
}

// ---- the story's people ----

// Their rigs are one layout at different sizes: Body at the hips, Head above it, the eyes in the
// head, the arms at the shoulders and the legs (children of the root) at the hips. The shapes
// below are drawn for a man 1.9 m tall and scaled to each figure.
enum { kPBody, kPHead, kPEyeL, kPEyeR, kPArmL, kPArmR, kPLegL, kPLegR };

void PersonBones(ModelDef& m, float s) {
  m.bones = {{"Body", -1, V3{0, 1.028f, 0} * s},
             {"Head", kPBody, V3{0, 1.768f, 0} * s},
             {"EyeL", kPHead, V3{-0.046f, 1.799f, 0.103f} * s},
             {"EyeR", kPHead, V3{0.046f, 1.799f, 0.103f} * s},
             {"ArmL", kPBody, V3{-0.278f, 1.542f, 0} * s},
             {"ArmR", kPBody, V3{0.278f, 1.542f, 0} * s},
             {"LegL", -1, V3{-0.113f, 1.028f, 0} * s},
             {"LegR", -1, V3{0.113f, 1.028f, 0} * s}};
}

// Grows the shapes from index `from` on by k about c (a child's larger head).
void Grow(std::vector<Shape>& shapes, size_t from, V3 c, float k) {
  for (size_t i = from; i < shapes.size(); ++i) {
    Shape& s = shapes[i];
    s.a = c + (s.a - c) * k;
    s.b = s.kind == Kind::Capsule ? c + (s.b - c) * k : s.b * k;
    s.r1 *= k, s.r2 *= k, s.blend *= k;
  }
}

// Scales the whole figure about the floor and fits the sampling box around it.
void ScaleAndFit(ModelDef& m, float s, float cell) {
  Grow(m.shapes, 0, {0, 0, 0}, s);
  V3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (const Shape& sh : m.shapes) {
    if (sh.carve) continue;
    V3 a = sh.a, b = sh.a, r{sh.r1, sh.r1, sh.r1};
    if (sh.kind == Kind::Capsule) {
      b = sh.b;
      r = V3{1, 1, 1} * std::max(sh.r1, sh.r2);
    } else if (sh.kind != Kind::Sphere) {
      r = sh.b;
    }
    lo = {std::min({lo.x, a.x - r.x, b.x - r.x}), std::min({lo.y, a.y - r.y, b.y - r.y}),
          std::min({lo.z, a.z - r.z, b.z - r.z})};
    hi = {std::max({hi.x, a.x + r.x, b.x + r.x}), std::max({hi.y, a.y + r.y, b.y + r.y}),
          std::max({hi.z, a.z + r.z, b.z + r.z})};
  }
  V3 pad{3 * cell, 3 * cell, 3 * cell};
  m.lo = lo - pad;
  m.hi = hi + pad;
  m.cell = cell;
}

struct PersonLook {
  int top, skin, legs, shoes, eyes, hair;
  float girth = 1;  // how broad the trunk is
  float limb = 1;   // how thick the limbs are
  bool legsShown = true;
};

// Legs from the hips to the shoes, each bent by its own bone.
void Legs(ModelDef& m, const PersonLook& p) {
  auto& s = m.shapes;
  for (int side = -1; side <= 1; side += 2) {
    float x = static_cast<float>(side);
    int bone = side < 0 ? kPLegL : kPLegR;
    float t = p.limb;
    s.push_back(Cap({0.11f * x, 1.0f, 0}, {0.115f * x, 0.55f, 0.01f}, 0.085f * t, 0.06f * t, p.legs,
                    bone, 0.03f));
    s.push_back(Cap({0.115f * x, 0.55f, 0.01f}, {0.115f * x, 0.1f, -0.01f}, 0.06f * t, 0.042f * t,
                    p.legs, bone, 0.02f));
    s.push_back(Ell({0.115f * x, 0.05f, 0.045f}, {0.05f, 0.048f, 0.125f}, p.shoes, bone, 0.02f));
  }
}

// The trunk, shoulders and neck of a man 1.9 m tall.
void Trunk(ModelDef& m, const PersonLook& p) {
  auto& s = m.shapes;
  float g = p.girth;
  s.push_back(Ell({0, 1.0f, 0}, {0.17f * g, 0.11f, 0.115f * g}, p.legs, kPBody, 0.02f));
  s.push_back(Ell({0, 1.17f, 0}, {0.165f * g, 0.17f, 0.11f * g}, p.top, kPBody, 0.06f));
  s.push_back(Ell({0, 1.39f, 0.005f}, {0.2f * g, 0.16f, 0.12f * g}, p.top, kPBody, 0.06f));
  s.push_back(
      Cap({-0.24f, 1.515f, 0}, {0.24f, 1.515f, 0}, 0.065f * g, 0.065f * g, p.top, kPBody, 0.06f));
  s.push_back(Cap({0, 1.53f, 0}, {0, 1.69f, 0.015f}, 0.055f, 0.05f, p.skin, kPHead, 0.03f));
}

// Arms hanging from the shoulders, with a hand of four fingers and a thumb.
void Arms(ModelDef& m, const PersonLook& p, int sleeve, float reach = 1, int nails = -1) {
  auto& s = m.shapes;
  for (int side = -1; side <= 1; side += 2) {
    float x = static_cast<float>(side);
    int bone = side < 0 ? kPArmL : kPArmR;
    float t = p.limb;
    V3 sh{0.27f * x, 1.53f, 0}, el{0.30f * x, 1.53f - 0.29f * reach, 0.0f},
        wr{0.305f * x, 1.53f - 0.55f * reach, 0.035f};
    s.push_back(Cap(sh, el, 0.056f * t, 0.044f * t, sleeve, bone, 0.03f));
    s.push_back(Cap(el, wr, 0.044f * t, 0.034f * t, sleeve, bone, 0.02f));
    V3 palm = wr + V3{0.002f * x, -0.06f, 0.005f};
    s.push_back(
        Cap(wr + V3{0, 0.01f, 0}, wr - V3{0, 0.02f, 0}, 0.025f, 0.026f, p.skin, bone, 0.01f));
    s.push_back(Ell(palm, {0.02f, 0.045f, 0.04f}, p.skin, bone, 0.012f));
    float fl = reach > 1.2f ? 0.13f : 0.075f;
    for (int f = 0; f < 4; ++f) {
      float dz = -0.027f + static_cast<float>(f) * 0.018f;
      float len = (f == 0 || f == 3 ? 0.85f : 1.f) * fl;
      V3 a = palm + V3{0.002f * x, -0.035f, dz};
      V3 b = a + V3{0.006f * x, -len, dz * 0.2f + 0.01f};
      s.push_back(Cap(a, b, 0.0105f * t, 0.0085f * t, p.skin, bone, 0.006f));
      if (nails >= 0)
        s.push_back(Cap(b, b + V3{0.004f * x, -0.035f, 0.012f}, 0.008f, 0.002f, nails, bone, 0));
    }
    s.push_back(Cap(palm + V3{-0.004f * x, 0.01f, 0.035f}, palm + V3{-0.008f * x, -0.045f, 0.06f},
                    0.011f, 0.009f, p.skin, bone, 0.008f));
  }
}

// A face: skull, jaw, brow, nose, ears, shallow sockets with the eyes in them.
void Head(ModelDef& m, const PersonLook& p, float socket = 0.022f) {
  auto& s = m.shapes;
  const int S = p.skin;
  s.push_back(Ell({0, 1.785f, 0.0f}, {0.09f, 0.115f, 0.105f}, S, kPHead, 0.02f));
  s.push_back(Ell({0, 1.70f, 0.035f}, {0.068f, 0.062f, 0.075f}, S, kPHead, 0.04f));
  s.push_back(
      Cap({-0.058f, 1.822f, 0.088f}, {0.058f, 1.822f, 0.088f}, 0.018f, 0.018f, S, kPHead, 0.02f));
  s.push_back(Cap({0, 1.81f, 0.1f}, {0, 1.755f, 0.128f}, 0.011f, 0.018f, S, kPHead, 0.012f));
  for (float x : {-1.f, 1.f})
    s.push_back(Ell({0.09f * x, 1.77f, -0.005f}, {0.014f, 0.03f, 0.02f}, S, kPHead, 0.012f));
  s.push_back(Carve(
      Cap({-0.025f, 1.712f, 0.108f}, {0.025f, 1.712f, 0.108f}, 0.006f, 0.006f, S, kPHead, 0.006f)));
  for (float x : {-1.f, 1.f})
    s.push_back(Carve(Sph({0.045f * x, 1.797f, 0.108f}, socket, S, kPHead, 0.014f)));
  s.push_back(Sph({-0.045f, 1.797f, 0.09f}, 0.019f, p.eyes, kPEyeL, 0));
  s.push_back(Sph({0.045f, 1.797f, 0.09f}, 0.019f, p.eyes, kPEyeR, 0));
}

// The police man: a dark uniform with a belt, a badge and brass buttons, and a peaked cap.
ModelDef PoliceMan() {
  ModelDef m;
  m.name = "police_man";
  m.keep = 0.09f;
  m.materials = {{"Uniform", {0.07f, 0.085f, 0.16f, 1}, "fabric", {4, 4}},
                 {"Skin", {0.52f, 0.40f, 0.33f, 1}, "", {1, 1}, 0.08f},
                 {"Trousers", {0.05f, 0.06f, 0.11f, 1}, "fabric", {4, 4}},
                 {"Leather", {0.03f, 0.03f, 0.03f, 1}, "", {1, 1}, 0.5f},
                 {"Eyes", {0.12f, 0.1f, 0.09f, 1}, "", {1, 1}, 0.9f},
                 {"Hair", {0.16f, 0.11f, 0.08f, 1}, "", {1, 1}, 0.1f},
                 Brass()};
  PersonBones(m, 1);
  PersonLook p{0, 1, 2, 3, 4, 5, 1.05f, 1.05f};
  const int B = 6, L = 3, U = 0;
  auto& s = m.shapes;
  Legs(m, p);
  Trunk(m, p);
  s.push_back(Ell({0, 1.06f, 0}, {0.18f, 0.03f, 0.125f}, L, kPBody, 0.01f));
  s.push_back(Box({0, 1.06f, 0.122f}, {0.03f, 0.022f, 0.01f}, 0.004f, B));
  s.push_back(Ell({-0.1f, 1.43f, 0.118f}, {0.022f, 0.028f, 0.01f}, B, kPBody, 0.005f));
  for (int i = 0; i < 4; ++i)
    s.push_back(Sph({0, 1.15f + 0.09f * static_cast<float>(i), 0.113f}, 0.009f, B, kPBody, 0));
  s.push_back(Cap({-0.06f, 1.56f, 0.04f}, {0.06f, 1.56f, 0.04f}, 0.03f, 0.03f, U, kPBody, 0.04f));
  for (float x : {-1.f, 1.f})
    s.push_back(Box({0.2f * x, 1.585f, 0}, {0.07f, 0.008f, 0.04f}, 0.006f, U));
  Arms(m, p, U);
  Head(m, p);
  s.push_back(Ell({0, 1.80f, -0.03f}, {0.094f, 0.08f, 0.09f}, 5, kPHead, 0.015f));
  // The cap: band, crown wider than the band, a shiny peak and a badge.
  s.push_back(Cap({0, 1.83f, -0.005f}, {0, 1.875f, -0.005f}, 0.1f, 0.1f, U, kPHead, 0.01f));
  s.push_back(Ell({0, 1.895f, -0.01f}, {0.12f, 0.035f, 0.13f}, U, kPHead, 0.02f));
  s.push_back(Ell({0, 1.835f, 0.1f}, {0.088f, 0.01f, 0.07f}, L, kPHead, 0.005f));
  s.push_back(Ell({0, 1.87f, 0.1f}, {0.018f, 0.02f, 0.008f}, B, kPHead, 0.004f));
  ScaleAndFit(m, 1, 0.009f);
  return m;
}

// The figure left standing after the police man fell: a tall, gaunt man in a long grey coat, his
// face grey, a wound on the brow, his eyes sunk deep and gone dark red.
ModelDef StandingMan() {
  ModelDef m;
  m.name = "standing_man";
  m.keep = 0.09f;
  m.materials = {{"Coat", {0.20f, 0.21f, 0.22f, 1}, "fabric", {4, 4}},
                 {"Skin", {0.42f, 0.42f, 0.40f, 1}, "", {1, 1}, 0.05f},
                 {"Trousers", {0.12f, 0.12f, 0.13f, 1}, "fabric", {4, 4}},
                 {"Shoes", {0.04f, 0.035f, 0.03f, 1}, "", {1, 1}, 0.3f},
                 {"Eyes", {0.22f, 0.02f, 0.02f, 1}, "", {1, 1}, 1.0f, {0.22f, 0.02f, 0.02f}},
                 {"Hair", {0.06f, 0.055f, 0.05f, 1}, "", {1, 1}, 0.1f},
                 {"Wound", {0.3f, 0.02f, 0.02f, 1}, "", {1, 1}, 0.7f, {0.12f, 0.01f, 0.01f}}};
  PersonBones(m, 1);
  PersonLook p{0, 1, 2, 3, 4, 5, 0.9f, 0.9f};
  auto& s = m.shapes;
  Trunk(m, p);
  // The coat hangs from the shoulders to below the knees, open a little at the front; the legs
  // come after its hem is cut, so that the cut leaves them whole.
  s.push_back(Cap({0, 1.4f, -0.01f}, {0, 0.42f, -0.02f}, 0.17f, 0.24f, 0, kPBody, 0.04f));
  s.push_back(Carve(Box({0, 0.64f, 0.25f}, {0.03f, 0.24f, 0.06f}, 0.01f, 0, 0.02f)));
  s.push_back(Carve(Cap({0, 0.3f, 0}, {0, 0.0f, 0}, 0.4f, 0.4f, 0, kPBody, 0.04f)));
  Legs(m, p);
  s.push_back(Cap({-0.08f, 1.56f, 0.03f}, {0.08f, 1.56f, 0.03f}, 0.045f, 0.045f, 0, kPBody, 0.04f));
  Arms(m, p, 0, 1.08f);
  Head(m, p, 0.027f);
  s.push_back(Carve(Sph({-0.06f, 1.73f, 0.09f}, 0.025f, 1, kPHead, 0.03f)));
  s.push_back(Carve(Sph({0.06f, 1.73f, 0.09f}, 0.025f, 1, kPHead, 0.03f)));
  s.push_back(Ell({0, 1.83f, -0.025f}, {0.092f, 0.07f, 0.092f}, 5, kPHead, 0.015f));
  s.push_back(Ell({0.03f, 1.845f, 0.085f}, {0.025f, 0.012f, 0.02f}, 6, kPHead, 0.01f));
  ScaleAndFit(m, 1, 0.009f);
  return m;
}

// The wife: a pale night dress to the floor, bare feet, long dark hair down her back.
ModelDef Wife() {
  ModelDef m;
  m.name = "wife";
  m.keep = 0.075f;
  m.materials = {{"Dress", {0.52f, 0.54f, 0.56f, 1}, "fabric", {3, 3}, 0, {0.02f, 0.025f, 0.03f}},
                 {"Skin", {0.50f, 0.52f, 0.54f, 1}, "", {1, 1}, 0.06f},
                 {"Eyes", {0.03f, 0.03f, 0.04f, 1}, "", {1, 1}, 1.0f},
                 {"Hair", {0.05f, 0.04f, 0.035f, 1}, "", {1, 1}, 0.2f}};
  const float k = 0.933f / 1.028f;
  PersonBones(m, k);
  PersonLook p{0, 1, 1, 1, 2, 3, 0.85f, 0.82f};
  auto& s = m.shapes;
  Legs(m, p);
  Trunk(m, p);
  s.push_back(Cap({0, 1.42f, 0}, {0, 0.07f, 0}, 0.15f, 0.27f, 0, kPBody, 0.06f));
  for (int i = 0; i < 7; ++i) {
    float a = 0.3f + static_cast<float>(i) * 0.9f;
    V3 dir = Heading(a);
    s.push_back(Cap(dir * 0.25f + V3{0, 0.08f, 0}, dir * 0.14f + V3{0, 1.1f, 0}, 0.035f, 0.015f, 0,
                    kPBody, 0.05f));
  }
  s.push_back(Carve(Box({0, -0.25f, 0}, {0.6f, 0.26f, 0.6f}, 0, 0, 0.02f)));  // the hem
  Arms(m, p, 0, 1.02f);
  Head(m, p);
  // Long hair over the skull, down the back to the shoulder blades.
  s.push_back(Ell({0, 1.80f, -0.02f}, {0.1f, 0.11f, 0.105f}, 3, kPHead, 0.015f));
  s.push_back(Ell({0, 1.6f, -0.09f}, {0.12f, 0.2f, 0.05f}, 3, kPHead, 0.05f));
  for (float x : {-1.f, 1.f})
    s.push_back(Cap({0.085f * x, 1.78f, 0.03f}, {0.1f * x, 1.56f, -0.02f}, 0.025f, 0.035f, 3,
                    kPHead, 0.03f));
  ScaleAndFit(m, k, 0.0085f);
  return m;
}

// The kid: a striped jumper, short trousers over long socks, a big head with a mop of hair.
ModelDef Kid() {
  ModelDef m;
  m.name = "kid";
  m.keep = 0.1f;
  m.materials = {{"Jumper", {0.55f, 0.26f, 0.17f, 1}, "fabric", {5, 5}},
                 {"Skin", {0.62f, 0.50f, 0.42f, 1}, "", {1, 1}, 0.06f},
                 {"Trousers", {0.16f, 0.18f, 0.26f, 1}, "fabric", {5, 5}},
                 {"Shoes", {0.08f, 0.05f, 0.04f, 1}, "", {1, 1}, 0.3f},
                 {"Eyes", {0.06f, 0.05f, 0.05f, 1}, "", {1, 1}, 0.9f},
                 {"Hair", {0.30f, 0.19f, 0.10f, 1}, "", {1, 1}, 0.1f},
                 {"Stripe", {0.66f, 0.62f, 0.50f, 1}, "fabric", {5, 5}}};
  const float k = 0.667f / 1.028f;
  PersonBones(m, k);
  PersonLook p{0, 1, 2, 3, 4, 5, 1.0f, 1.15f};
  auto& s = m.shapes;
  Legs(m, p);
  Trunk(m, p);
  // Pale bands around the jumper: the nearest shape gives the colour, so thin rings of the
  // stripe's material over the trunk make stripes.
  for (int i = 0; i < 4; ++i) {
    float y = 1.12f + 0.1f * static_cast<float>(i);
    s.push_back(Ell({0, y, 0.003f}, {0.19f + 0.02f * static_cast<float>(i == 3), 0.028f, 0.125f}, 6,
                    kPBody, 0.01f));
  }
  Arms(m, p, 0);
  size_t head = s.size();
  Head(m, p);
  s.push_back(Ell({0, 1.825f, -0.015f}, {0.1f, 0.09f, 0.1f}, 5, kPHead, 0.02f));
  s.push_back(Sph({0.03f, 1.895f, 0.02f}, 0.05f, 5, kPHead, 0.03f));
  s.push_back(Sph({-0.05f, 1.88f, 0.045f}, 0.04f, 5, kPHead, 0.03f));
  // A child's head is big for his body.
  Grow(s, head, {0, 1.69f, 0}, 1.3f);
  ScaleAndFit(m, k, 0.007f);
  return m;
}

// The kid's monster form: the kid's rig stretched thin and grey, arms that hang to the shins
// with long nails, the jumper in rags, and a wrong face: no nose, the mouth a tall split full of
// teeth, a third socket high on the brow, eyes that glow far back, and horns.
ModelDef KidMonster() {
  ModelDef m;
  m.name = "kid_monster";
  m.keep = 0.1f;
  m.materials = {{"Skin", {0.30f, 0.31f, 0.27f, 1}, "plaster", {2, 2}, 0.12f},
                 {"Rags", {0.16f, 0.08f, 0.06f, 1}, "fabric", {5, 5}},
                 {"Mouth", {0.12f, 0.015f, 0.015f, 1}, "", {1, 1}, 0.6f},
                 {"Teeth", {0.55f, 0.52f, 0.42f, 1}, "", {1, 1}, 0.5f},
                 {"Eyes", {0.5f, 0.05f, 0.02f, 1}, "", {1, 1}, 1.0f, {0.9f, 0.12f, 0.05f}},
                 {"Horn", {0.11f, 0.09f, 0.08f, 1}, "", {1, 1}, 0.35f}};
  const float k = 0.75f / 1.028f;
  PersonBones(m, k);
  PersonLook p{1, 0, 0, 0, 4, 5, 0.75f, 0.62f};
  const int S = 0, R = 1, M = 2, T = 3, E = 4, H = 5;
  auto& s = m.shapes;
  // Thin legs bent at the knee, long bare feet.
  for (int side = -1; side <= 1; side += 2) {
    float x = static_cast<float>(side);
    int bone = side < 0 ? kPLegL : kPLegR;
    s.push_back(
        Cap({0.11f * x, 1.0f, 0}, {0.13f * x, 0.55f, 0.09f}, 0.06f, 0.035f, S, bone, 0.03f));
    s.push_back(
        Cap({0.13f * x, 0.55f, 0.09f}, {0.12f * x, 0.08f, -0.04f}, 0.035f, 0.025f, S, bone, 0.02f));
    s.push_back(
        Cap({0.12f * x, 0.05f, -0.06f}, {0.13f * x, 0.025f, 0.13f}, 0.03f, 0.02f, S, bone, 0.03f));
    for (int t = -1; t <= 1; ++t)
      s.push_back(Cap({(0.13f + 0.02f * static_cast<float>(t)) * x, 0.025f, 0.13f},
                      {(0.13f + 0.03f * static_cast<float>(t)) * x, 0.012f, 0.19f}, 0.012f, 0.004f,
                      T, bone, 0.006f));
  }
  // A gaunt trunk: the ribs show, the belly is hollow, the back is hunched.
  s.push_back(Ell({0, 1.0f, 0}, {0.14f, 0.1f, 0.1f}, S, kPBody, 0.02f));
  s.push_back(Cap({0, 1.05f, 0.0f}, {0, 1.3f, 0.0f}, 0.085f, 0.1f, S, kPBody, 0.06f));
  s.push_back(Ell({0, 1.38f, -0.01f}, {0.17f, 0.15f, 0.11f}, S, kPBody, 0.06f));
  s.push_back(Sph({0, 1.46f, -0.09f}, 0.11f, S, kPBody, 0.08f));
  for (int i = 0; i < 4; ++i) {
    float y = 1.27f + 0.05f * static_cast<float>(i);
    s.push_back(Ell({0, y, 0.015f}, {0.165f, 0.012f, 0.105f}, S, kPBody, 0.015f));
  }
  s.push_back(Cap({-0.25f, 1.51f, -0.02f}, {0.25f, 1.51f, -0.02f}, 0.05f, 0.05f, S, kPBody, 0.06f));
  // What is left of the kid's jumper: a torn band round the chest and a rag at the hips.
  s.push_back(Ell({0, 1.42f, -0.01f}, {0.185f, 0.06f, 0.125f}, R, kPBody, 0.01f));
  s.push_back(Carve(Sph({0.07f, 1.37f, 0.13f}, 0.05f, R, kPBody, 0.01f)));
  s.push_back(Ell({0, 0.98f, 0}, {0.155f, 0.07f, 0.115f}, R, kPBody, 0.01f));
  s.push_back(Carve(Sph({-0.1f, 0.92f, 0.1f}, 0.06f, R, kPBody, 0.01f)));
  // The neck thrust forward.
  s.push_back(Cap({0, 1.5f, -0.02f}, {0, 1.69f, 0.04f}, 0.045f, 0.035f, S, kPHead, 0.03f));
  Arms(m, p, S, 1.75f, T);
  // The head: long and narrow, a brow ridge, no nose, a tall mouth split open with teeth.
  s.push_back(Ell({0, 1.80f, 0.0f}, {0.08f, 0.14f, 0.1f}, S, kPHead, 0.02f));
  s.push_back(Ell({0, 1.68f, 0.04f}, {0.06f, 0.08f, 0.07f}, S, kPHead, 0.04f));
  s.push_back(
      Cap({-0.06f, 1.835f, 0.085f}, {0.06f, 1.835f, 0.085f}, 0.022f, 0.022f, S, kPHead, 0.02f));
  for (float x : {-1.f, 1.f})
    s.push_back(Carve(Sph({0.042f * x, 1.80f, 0.1f}, 0.028f, S, kPHead, 0.012f)));
  s.push_back(Carve(Sph({0.012f, 1.885f, 0.09f}, 0.02f, S, kPHead, 0.012f)));
  s.push_back(Sph({-0.042f, 1.80f, 0.078f}, 0.013f, E, kPEyeL, 0));
  s.push_back(Sph({0.042f, 1.80f, 0.078f}, 0.013f, E, kPEyeR, 0));
  s.push_back(Sph({0.012f, 1.885f, 0.075f}, 0.009f, E, kPHead, 0));
  s.push_back(Carve(Ell({0, 1.68f, 0.1f}, {0.03f, 0.085f, 0.04f}, M, kPHead, 0.01f)));
  s.push_back(Ell({0, 1.68f, 0.065f}, {0.025f, 0.075f, 0.02f}, M, kPHead, 0.005f));
  for (int i = 0; i < 6; ++i) {
    float y = 1.625f + 0.022f * static_cast<float>(i);
    for (float x : {-1.f, 1.f})
      s.push_back(Cap({0.03f * x, y, 0.085f}, {0.012f * x, y - 0.006f, 0.095f}, 0.006f, 0.002f, T,
                      kPHead, 0));
  }
  // Horns curving back from the temples.
  for (float x : {-1.f, 1.f}) {
    V3 a{0.055f * x, 1.9f, 0.02f}, b{0.085f * x, 1.99f, -0.03f}, c{0.09f * x, 2.03f, -0.12f},
        d{0.075f * x, 2.0f, -0.2f};
    s.push_back(Cap(a, b, 0.024f, 0.018f, H, kPHead, 0.015f));
    s.push_back(Cap(b, c, 0.018f, 0.011f, H, kPHead, 0.004f));
    s.push_back(Cap(c, d, 0.011f, 0.003f, H, kPHead, 0.003f));
  }
  ScaleAndFit(m, k, 0.0075f);
  return m;
}

std::vector<std::function<ModelDef()>> AllModels() {
  return {OldWoman, Bed,       ChestBody, ChestLid,    Wardrobe, Table, Chair,
          DoorLeaf, DoorFrame, PoliceMan, StandingMan, Wife,     Kid,   KidMonster};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: modelgen OUT_DIR [NAME...]\n");
    return 2;
  }
  std::string dir = argv[1];
  int made = 0;
  for (auto& make : AllModels()) {
    ModelDef m = make();
    bool wanted = argc == 2;
    for (int i = 2; i < argc; ++i) wanted = wanted || m.name == argv[i];
    if (!wanted) continue;
    std::vector<Part> parts;
    Mesh(m, parts);
    std::string bytes = Glb(m, parts);
    std::string path = dir + "/" + m.name + ".glb";
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
      std::fprintf(stderr, "modelgen: cannot write %s\n", path.c_str());
      return 1;
    }
    size_t tris = 0;
    for (auto& p : parts) tris += p.idx.size() / 3;
    std::printf("modelgen: %s (%zu triangles, %zu bytes)\n", path.c_str(), tris, bytes.size());
    ++made;
  }
  if (made == 0) {
    std::fprintf(stderr, "modelgen: no model of those names\n");
    return 2;
  }
  return 0;
}
