/*
 * Turns glTF and glb bytes into the engine's own Model. ParseModel checks size and nesting before
 * tinygltf sees the text, and routes the library's file and picture access through callbacks that
 * share one Io. Convert then goes from images to materials, nodes, the skin and the meshes, an
 * order it needs because later steps check their indices against earlier results. Reader
 * bounds-checks the binary data those steps use. Refusals inside are thrown as Failure, which
 * ParseModel turns into an error text. Geometry is computed in the file's right-handed frame and
 * mirrored along X on its way out.
 */
#include "platform/render/model.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "platform/core/paths.h"
#include "platform/render/matrix.h"

namespace wh {

namespace {

// Carries a refusal out of nested helpers to ParseModel, which catches it. It does not derive from
// std::exception and so needs a handler of its own.
struct Failure {
  std::string why;
};
[[noreturn]] void Fail(std::string why) {
  throw Failure{std::move(why)};
}

// Copies the bytes because `at` need not be aligned for a 32-bit read. The caller must have
// checked that four bytes follow `at`.
uint32_t U32(std::string_view b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;  // glb is little-endian, as is every machine the game runs on
}

// The depth of nesting of a JSON text, counted without parsing it, so that a hostile file cannot
// run the parser's recursion out of stack.
int JsonDepth(std::string_view s) {
  int depth = 0, worst = 0;
  // Brackets inside strings do not count, and an escaped quote does not end a string. The text
  // {"a":[1,{"b":"]"}]} has a depth of 3.
  bool str = false, esc = false;
  for (char c : s) {
    if (str) {
      if (esc)
        esc = false;
      else if (c == '\\')
        esc = true;
      else if (c == '"')
        str = false;
      continue;
    }
    if (c == '"') str = true;
    if (c == '[' || c == '{') worst = std::max(worst, ++depth);
    if (c == ']' || c == '}') --depth;
  }
  return worst;
}

// The JSON text of a glb container, after checking its header and chunk table against its size.
std::string_view GlbJson(std::string_view b) {
  // The first 12 bytes are the file header and the next 8 the header of the first chunk. This
  // check comes first because the fixed-offset reads and the subtraction of 20 below rely on it.
  if (b.size() < 20) Fail("glb shorter than its header");
  if (U32(b, 4) != 2) Fail(fmt::format("glb version {} (only 2 is read)", U32(b, 4)));
  if (U32(b, 8) > b.size()) Fail("glb length beyond the end of the file");
  uint32_t len = U32(b, 12);
  if (U32(b, 16) != 0x4E4F534Au) Fail("glb's first chunk is not JSON");
  if (len > b.size() - 20) Fail("glb JSON chunk beyond the end of the file");
  size_t next = 20 + static_cast<size_t>(len);
  // The binary chunk is optional, so a file that ends after the JSON passes. In a file of 1000
  // bytes with 400 bytes of JSON, `next` is 420 and the binary chunk may hold up to 572 bytes.
  if (next + 8 <= b.size()) {
    uint32_t binLen = U32(b, next);
    if (binLen > b.size() - next - 8) Fail("glb binary chunk beyond the end of the file");
  }
  return b.substr(20, len);
}

// The state the callbacks share, handed to them as a raw pointer. It must outlive the loading, and
// Convert reads the picture errors from it afterwards.
struct Io {
  std::string baseDir;
  const ModelLimits* limits;
  std::vector<std::string> imageErrors;
};

bool FileExistsCb(const std::string& path, void*) {
  // The overload with an error code reports a failed lookup as false instead of throwing through
  // the library.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::string ExpandCb(const std::string& path, void*) {
  return path;  // no "~" or variables: a model names files beside itself
}

// Buffers and pictures a .gltf names by URI: only regular files inside the model's folder, and
// no larger than the cap.
bool ReadCb(std::vector<unsigned char>* out, std::string* err, const std::string& path,
            void* user) {
  auto* io = static_cast<Io*>(user);
  namespace fs = std::filesystem;
  std::error_code ec;
  if (io->baseDir.empty()) {
    *err = "no files may be read beside a model in memory";
    return false;
  }
  // Both paths are resolved first, so links and ".." are followed before the comparison. With the
  // folder /m/chairs, the path /m/chairs/../other.bin becomes /m/other.bin, which is
  // "../other.bin" relative to the folder and is refused. The test is on the text, so a name that
  // merely begins with two dots is refused as well.
  fs::path base = fs::weakly_canonical(io->baseDir, ec);
  fs::path p = fs::weakly_canonical(path, ec);
  auto rel = p.lexically_relative(base).generic_string();
  if (ec || rel.empty() || rel.starts_with("..") || fs::path(rel).is_absolute()) {
    *err = "'" + path + "' is outside the model's folder";
    return false;
  }
  std::string why;
  auto bytes = ReadFile(p.string(), io->limits->maxBytes, &why);
  if (!bytes) {
    *err = path + ": " + why;
    return false;
  }
  out->assign(bytes->begin(), bytes->end());
  return true;
}

bool WriteCb(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  *err = "models are only read";
  return false;
}

// Pictures go through the engine's own decoder and limits. A picture that cannot be read leaves
// the image empty rather than failing the model: its material shows the placeholder.
bool ImageCb(tinygltf::Image* img, const int index, std::string*, std::string*, int, int,
             const unsigned char* bytes, int size, void* user) {
  auto* io = static_cast<Io*>(user);
  std::string why;
  ImageLimits lim;
  lim.maxBytes = io->limits->maxBytes;
  auto bmp = DecodeImage(std::string_view(reinterpret_cast<const char*>(bytes),
                                          static_cast<size_t>(std::max(size, 0))),
                         &why, lim);
  // The slot is written on success too, so that the list stays indexed by image number. The cap of
  // 4096 is the one Convert uses and bounds how far an index can grow the list.
  if (index >= 0 && static_cast<size_t>(index) < 4096) {
    if (io->imageErrors.size() <= static_cast<size_t>(index))
      io->imageErrors.resize(static_cast<size_t>(index) + 1);
    io->imageErrors[static_cast<size_t>(index)] = bmp ? "" : why;
  }
  img->width = bmp ? bmp->width : 0;
  img->height = bmp ? bmp->height : 0;
  // The four 8-bit channels describe the decoder's RGBA output. Convert tests the byte count
  // against width * height * 4, and a picture of size 0 is how it recognises one that failed.
  img->component = 4;
  img->bits = 8;
  img->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  img->image = bmp ? std::move(bmp->rgba) : std::vector<unsigned char>{};
  // Returning false would make the library reject the whole model.
  return true;
}

// Reads accessors after checking every offset, count and stride against the buffer it lies in.
class Reader {
 public:
  Reader(const tinygltf::Model& m, const ModelLimits& lim) : m_(m), lim_(lim) {}

  // Element `i`'s components as floats (normalised integers mapped to 0..1).
  struct View {
    // Points into the model's buffers without owning them, so a view is good only while that model
    // lives unchanged. Get and Index do no range checks: callers keep `i` below `count` and `c`
    // below `comps`.
    const unsigned char* data = nullptr;
    size_t stride = 0, count = 0;
    int comps = 0, type = 0;
    bool normalized = false;
    float Get(size_t i, int c) const {
      // Elements can be interleaved and need not be aligned, which is why the values wider than a
      // byte are copied out with memcpy.
      const unsigned char* p = data + i * stride;
      switch (type) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
          float f;
          std::memcpy(&f, p + 4 * c, 4);
          // A NaN or infinity in the file becomes 0 here, so callers need not test for it.
          return std::isfinite(f) ? f : 0.f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
          // A normalised byte of 255 gives 1 and 51 gives 0.2, while without the flag 51 stays 51,
          // as joint numbers need.
          return normalized ? p[c] / 255.f : p[c];
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          uint16_t v;
          std::memcpy(&v, p + 2 * c, 2);
          return normalized ? v / 65535.f : v;
        }
        default: {
          uint32_t v;
          std::memcpy(&v, p + 4 * c, 4);
          return static_cast<float>(v);
        }
      }
    }
    uint32_t Index(size_t i) const {
      const unsigned char* p = data + i * stride;
      if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) return p[0];
      if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  };

  // Follows the chain from accessor to buffer view to buffer and fails at the first link that does
  // not hold. `types` and `comps` state what the caller can handle, and `what` names the data in
  // the message.
  View Get(int index, const char* what, std::initializer_list<int> types, int comps) const {
    if (index < 0 || static_cast<size_t>(index) >= m_.accessors.size())
      Fail(fmt::format("{}: accessor {} does not exist", what, index));
    const tinygltf::Accessor& a = m_.accessors[static_cast<size_t>(index)];
    if (a.sparse.isSparse) Fail(fmt::format("{}: sparse accessors are not read", what));
    if (std::find(types.begin(), types.end(), a.componentType) == types.end())
      Fail(fmt::format("{}: component type {} not allowed here", what, a.componentType));
    int n = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    if (n != comps) Fail(fmt::format("{}: {} components, {} expected", what, n, comps));
    // Comes before the size sums further down, which rely on a bounded count.
    if (a.count > lim_.maxIndices)
      Fail(fmt::format("{}: {} elements, beyond the limit", what, a.count));
    if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m_.bufferViews.size())
      Fail(fmt::format("{}: buffer view {} does not exist", what, a.bufferView));
    const tinygltf::BufferView& bv = m_.bufferViews[static_cast<size_t>(a.bufferView)];
    if (bv.buffer < 0 || static_cast<size_t>(bv.buffer) >= m_.buffers.size())
      Fail(fmt::format("{}: buffer {} does not exist", what, bv.buffer));
    const std::vector<unsigned char>& buf = m_.buffers[static_cast<size_t>(bv.buffer)].data;
    size_t compSize = static_cast<size_t>(
        tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType)));
    size_t elem = compSize * static_cast<size_t>(n);
    // A stride of 0 means the elements are packed. Three floats then advance by 12 bytes, while a
    // position interleaved with a normal and a texture coordinate would advance by 32.
    size_t stride = bv.byteStride ? bv.byteStride : elem;
    if (stride < elem || stride > 256)
      Fail(fmt::format("{}: stride {} does not fit", what, stride));
    // Everything below is bounded (sizes by the file cap, count by the limit), so 64-bit sums
    // cannot wrap.
    if (bv.byteOffset > buf.size() || bv.byteLength > buf.size() - bv.byteOffset)
      Fail(fmt::format("{}: buffer view beyond its buffer", what));
    // The last element needs just its own bytes and not a full stride: 3 elements of 12 bytes at a
    // stride of 32 take 2 * 32 + 12 = 76. A count of 0 is let through first, as count - 1 would
    // wrap.
    if (a.count > 0 && (a.byteOffset > bv.byteLength ||
                        (a.count - 1) * stride + elem > bv.byteLength - a.byteOffset))
      Fail(fmt::format("{}: accessor beyond its buffer view", what));
    View v;
    v.data = buf.data() + bv.byteOffset + a.byteOffset;
    v.stride = stride;
    v.count = a.count;
    v.comps = n;
    v.type = a.componentType;
    v.normalized = a.normalized;
    return v;
  }

 private:
  const tinygltf::Model& m_;
  const ModelLimits& lim_;
};

// The node's transform in the file's frame, not mirrored. A full matrix takes precedence over
// separate translation, rotation and scale.
Mat4 LocalMatrix(const tinygltf::Node& n) {
  Mat4 m;
  if (n.matrix.size() == 16) {
    for (int i = 0; i < 16; ++i) {
      float f = static_cast<float>(n.matrix[static_cast<size_t>(i)]);
      // Both sides are column-major, so the entries are copied in order.
      m.m[i] = std::isfinite(f) ? f : 0.f;
    }
    return m;
  }
  // Absent or non-finite entries take the default `d`, which is 0 for translation, 1 for scale and
  // (0, 0, 0, 1) for rotation, so a node without any of them becomes the identity.
  auto f = [](const std::vector<double>& v, size_t i, float d) {
    float x = i < v.size() ? static_cast<float>(v[i]) : d;
    return std::isfinite(x) ? x : d;
  };
  Vec3 t{f(n.translation, 0, 0), f(n.translation, 1, 0), f(n.translation, 2, 0)};
  Quat r{f(n.rotation, 0, 0), f(n.rotation, 1, 0), f(n.rotation, 2, 0), f(n.rotation, 3, 1)};
  Vec3 s{f(n.scale, 0, 1), f(n.scale, 1, 1), f(n.scale, 2, 1)};
  return Mat4::TRS(t, r.normalized(), s);
}

// Takes points and directions from glTF's right-handed frame to the left-handed world. glTF models
// face +Z, and mirroring X leaves that direction alone.
Vec3 MirrorX(Vec3 v) {
  return {-v.x, v.y, v.z};
}

Model Convert(const tinygltf::Model& g, const Io& io, const ModelLimits& lim) {
  Model out;
  Reader rd(g, lim);
  if (g.nodes.size() > lim.maxNodes)
    Fail(fmt::format("{} nodes, beyond the limit", g.nodes.size()));

  // Images.
  for (size_t i = 0; i < g.images.size() && i < 4096; ++i) {
    const tinygltf::Image& im = g.images[i];
    // An entry is added even for a picture that failed, because materials refer to images by
    // position and a gap would shift the ones after it.
    ModelImage mi;
    // A URI can hold the whole picture as text, so it serves as a name only when it is short.
    mi.name = !im.name.empty()                         ? im.name
              : !im.uri.empty() && im.uri.size() < 200 ? im.uri
                                                       : fmt::format("image {}", i);
    if (im.width > 0 && im.height > 0 &&
        im.image.size() == static_cast<size_t>(im.width) * static_cast<size_t>(im.height) * 4) {
      mi.bitmap.width = im.width;
      mi.bitmap.height = im.height;
      mi.bitmap.rgba = im.image;
    } else {
      mi.error = i < io.imageErrors.size() && !io.imageErrors[i].empty() ? io.imageErrors[i]
                                                                         : "picture not readable";
    }
    out.images.push_back(std::move(mi));
  }

  // Materials.
  for (const tinygltf::Material& gm : g.materials) {
    ModelMaterial mm;
    mm.name = gm.name;
    const auto& bc = gm.pbrMetallicRoughness.baseColorFactor;
    if (bc.size() == 4)
      mm.color = {static_cast<float>(bc[0]), static_cast<float>(bc[1]), static_cast<float>(bc[2]),
                  static_cast<float>(bc[3])};
    if (gm.emissiveFactor.size() == 3)
      mm.emission = {static_cast<float>(gm.emissiveFactor[0]),
                     static_cast<float>(gm.emissiveFactor[1]),
                     static_cast<float>(gm.emissiveFactor[2]), 1};
    // The material names a texture, and the texture names an image. If either index is out of
    // range, `image` keeps its default and the material still loads.
    int tex = gm.pbrMetallicRoughness.baseColorTexture.index;
    if (tex >= 0 && static_cast<size_t>(tex) < g.textures.size()) {
      int src = g.textures[static_cast<size_t>(tex)].source;
      if (src >= 0 && static_cast<size_t>(src) < out.images.size()) mm.image = src;
    }
    // Extras are free-form data, so an entry of the wrong type is passed over instead of failing
    // the model.
    const tinygltf::Value& ex = gm.extras;
    if (ex.IsObject()) {
      if (ex.Has("texture") && ex.Get("texture").IsString())
        mm.texture = ex.Get("texture").Get<std::string>();
      if (ex.Has("specular") && ex.Get("specular").IsNumber())
        mm.specular = static_cast<float>(ex.Get("specular").GetNumberAsDouble());
      if (ex.Has("tiling") && ex.Get("tiling").IsArray() && ex.Get("tiling").ArrayLen() == 2 &&
          ex.Get("tiling").Get(0).IsNumber() && ex.Get("tiling").Get(1).IsNumber())
        mm.tiling = {static_cast<float>(ex.Get("tiling").Get(0).GetNumberAsDouble()),
                     static_cast<float>(ex.Get("tiling").Get(1).GetNumberAsDouble())};
    }
    for (float* f : {&mm.color.x, &mm.color.y, &mm.color.z, &mm.color.w, &mm.emission.x,
                     &mm.emission.y, &mm.emission.z, &mm.specular, &mm.tiling.x, &mm.tiling.y})
      if (!std::isfinite(*f)) *f = 0;
    out.materials.push_back(std::move(mm));
  }

  // The hierarchy: every child index checked, each node at most one parent, no cycles.
  std::vector<int> parent(g.nodes.size(), -1);
  for (size_t i = 0; i < g.nodes.size(); ++i)
    for (int c : g.nodes[i].children) {
      if (c < 0 || static_cast<size_t>(c) >= g.nodes.size() || static_cast<size_t>(c) == i)
        Fail(fmt::format("node {}: child {} does not exist", i, c));
      // Also catches a child listed twice by the same node, since its parent is already set the
      // second time.
      if (parent[static_cast<size_t>(c)] != -1) Fail(fmt::format("node {} has two parents", c));
      parent[static_cast<size_t>(c)] = static_cast<int>(i);
    }
  std::vector<Mat4> global(g.nodes.size());
  for (size_t i = 0; i < g.nodes.size(); ++i) {
    // A walk that enters a cycle never reaches -1, so the depth count is what ends it. This pass
    // must finish for all nodes before the next loop, which walks the same links without counting.
    int depth = 0;
    for (int p = parent[i]; p != -1; p = parent[static_cast<size_t>(p)])
      if (++depth > lim.maxDepth)
        Fail(fmt::format("node {}: hierarchy deeper than {} or a cycle", i, lim.maxDepth));
  }
  // Parents before children: resolve by walking up once per node (depth is bounded).
  for (size_t i = 0; i < g.nodes.size(); ++i) {
    Mat4 m = LocalMatrix(g.nodes[i]);
    // Each ancestor multiplies from the left, so for a node C under B under A the result is A * B
    // * C. These matrices stay in the file's frame, and the vertices are mirrored after they have
    // been applied.
    for (int p = parent[i]; p != -1; p = parent[static_cast<size_t>(p)])
      m = LocalMatrix(g.nodes[static_cast<size_t>(p)]) * m;
    global[i] = m;
    const tinygltf::Node& n = g.nodes[i];
    // Nodes are written in the file's order with none left out, so the parent and joint numbers
    // remain valid indices into `out.nodes`.
    ModelNode mn;
    mn.name = n.name;
    mn.parent = parent[i];
    auto f = [](const std::vector<double>& v, size_t k, float d) {
      float x = k < v.size() ? static_cast<float>(v[k]) : d;
      return std::isfinite(x) ? x : d;
    };
    if (n.matrix.size() == 16) {
      Mat4 l = LocalMatrix(n);
      mn.position = MirrorX({l.at(0, 3), l.at(1, 3), l.at(2, 3)});
    } else {
      mn.position =
          MirrorX({f(n.translation, 0, 0), f(n.translation, 1, 0), f(n.translation, 2, 0)});
      // Mirroring X turns a rotation about Y or Z the other way.
      mn.rotation =
          Quat{f(n.rotation, 0, 0), -f(n.rotation, 1, 0), -f(n.rotation, 2, 0), f(n.rotation, 3, 1)}
              .normalized();
      // Scale keeps its signs: mirroring on both sides of a diagonal matrix changes nothing.
      mn.scale = {f(n.scale, 0, 1), f(n.scale, 1, 1), f(n.scale, 2, 1)};
    }
    out.nodes.push_back(std::move(mn));
  }

  // The skin.
  if (!g.skins.empty()) {
    // The first skin is the one that is read, and the joint numbers in the vertices are positions
    // in its list.
    const tinygltf::Skin& s = g.skins[0];
    if (s.joints.size() > lim.maxJoints)
      Fail(fmt::format("skin of {} joints, at most {} are drawn", s.joints.size(), lim.maxJoints));
    for (int j : s.joints) {
      if (j < 0 || static_cast<size_t>(j) >= g.nodes.size())
        Fail(fmt::format("skin joint {} does not exist", j));
      out.joints.push_back(j);
    }
    // Used when the file gives no inverse bind matrices. The identity needs no mirroring, as its
    // entries that mix axes are 0.
    std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    out.inverseBind.assign(out.joints.size(), identity);
    if (s.inverseBindMatrices >= 0) {
      Reader::View v = rd.Get(s.inverseBindMatrices, "skin", {TINYGLTF_COMPONENT_TYPE_FLOAT}, 16);
      if (v.count < out.joints.size()) Fail("skin: fewer inverse bind matrices than joints");
      for (size_t j = 0; j < out.joints.size(); ++j)
        for (int k = 0; k < 16; ++k) {
          // S M S with S = diag(-1, 1, 1, 1): entries mixing X with another axis change sign.
          int row = k % 4, col = k / 4;
          // Entry k = 12 is row 0, column 3, the X translation, and changes sign. Entry 13, the Y
          // translation, does not, and neither does entry 0, where row and column are both X.
          float sign = (row == 0) != (col == 0) ? -1.f : 1.f;
          out.inverseBind[j][static_cast<size_t>(k)] = sign * v.Get(j, k);
        }
    }
  }

  // Meshes: each node's primitives, baked into the model's frame unless skinned, merged by
  // material.
  std::map<std::pair<int, bool>, size_t> partOf;
  size_t totalVerts = 0, totalIdx = 0;
  for (size_t ni = 0; ni < g.nodes.size(); ++ni) {
    // A mesh used by two nodes is converted twice, once with each node's transform, and counts
    // twice towards the limits.
    const tinygltf::Node& n = g.nodes[ni];
    if (n.mesh < 0) continue;
    if (static_cast<size_t>(n.mesh) >= g.meshes.size())
      Fail(fmt::format("node {}: mesh {} does not exist", ni, n.mesh));
    bool skinned = n.skin >= 0 && !out.joints.empty();
    const Mat4& xf = global[ni];
    // Normals need the inverse transpose: under a scale of (2, 1, 1) the plain matrix would tilt a
    // slanted surface's normal away from its perpendicular.
    float nm[9];
    xf.NormalMatrix(nm);
    for (const tinygltf::Primitive& p : g.meshes[static_cast<size_t>(n.mesh)].primitives) {
      if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES)
        continue;  // lines and points: not drawn
      auto pos = p.attributes.find("POSITION");
      if (pos == p.attributes.end())
        Fail(fmt::format("node {}: a primitive without positions", ni));
      Reader::View P = rd.Get(pos->second, "POSITION", {TINYGLTF_COMPONENT_TYPE_FLOAT}, 3);
      size_t count = P.count;
      // An absent attribute gives nothing, but one whose length differs from the positions fails
      // the model. The vertex loop can therefore use one index `i` for all of them.
      auto attr = [&](const char* name, std::initializer_list<int> types,
                      int comps) -> std::optional<Reader::View> {
        auto it = p.attributes.find(name);
        if (it == p.attributes.end()) return std::nullopt;
        Reader::View v = rd.Get(it->second, name, types, comps);
        if (v.count != count)
          Fail(fmt::format("{}: {} elements for {} positions", name, v.count, count));
        return v;
      };
      auto N = attr("NORMAL", {TINYGLTF_COMPONENT_TYPE_FLOAT}, 3);
      auto T = attr("TEXCOORD_0",
                    {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                     TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                    2);
      std::optional<Reader::View> J, W;
      if (skinned) {
        J = attr("JOINTS_0",
                 {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                 4);
        W = attr("WEIGHTS_0",
                 {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                  TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                 4);
        if (!J || !W) skinned = false;
      }
      std::vector<uint32_t> idx;
      if (p.indices >= 0) {
        Reader::View I =
            rd.Get(p.indices, "indices",
                   {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
                   1);
        idx.resize(I.count);
        for (size_t i = 0; i < I.count; ++i) {
          idx[i] = I.Index(i);
          // Compared with this primitive's own vertex count, before `base` moves the index into
          // the merged mesh. Otherwise it could point at another primitive's vertices.
          if (idx[i] >= count)
            Fail(fmt::format("node {}: index {} beyond {} vertices", ni, idx[i], count));
        }
      } else {
        // Without an index list the vertices are taken in order, three to a triangle.
        idx.resize(count);
        for (size_t i = 0; i < count; ++i) idx[i] = static_cast<uint32_t>(i);
      }
      // Drops an incomplete last triangle: 8 indices become 6.
      idx.resize(idx.size() / 3 * 3);
      // The running totals are tested before any vertex of this primitive is added, so the merged
      // meshes do not grow past the limits.
      totalVerts += count;
      totalIdx += idx.size();
      if (totalVerts > lim.maxVertices || totalIdx > lim.maxIndices)
        Fail(fmt::format("more than {} vertices or {} indices", lim.maxVertices, lim.maxIndices));

      // A material number that is negative or out of range becomes -1, and such primitives share a
      // part too.
      int mat = p.material >= 0 && static_cast<size_t>(p.material) < out.materials.size()
                    ? p.material
                    : -1;
      auto key = std::make_pair(mat, skinned);
      auto found = partOf.find(key);
      if (found == partOf.end()) {
        // The map stores an index and not a pointer, because adding a part can move the vector's
        // contents. The reference `md` is taken only after that for the same reason.
        found = partOf.emplace(key, out.parts.size()).first;
        out.parts.push_back({});
        out.parts.back().material = mat;
      }
      MeshData& md = out.parts[found->second].mesh;
      auto base = static_cast<uint32_t>(md.vertices.size());
      for (size_t i = 0; i < count; ++i) {
        Vec3 v{P.Get(i, 0), P.Get(i, 1), P.Get(i, 2)};
        Vec3 nrm = N ? Vec3{N->Get(i, 0), N->Get(i, 1), N->Get(i, 2)} : Vec3{0, 1, 0};
        if (!skinned) {
          v = xf.MulPoint(v);
          // `nm` is stored by columns, so entries 0, 3 and 6 form its first row.
          nrm = {nm[0] * nrm.x + nm[3] * nrm.y + nm[6] * nrm.z,
                 nm[1] * nrm.x + nm[4] * nrm.y + nm[7] * nrm.z,
                 nm[2] * nrm.x + nm[5] * nrm.y + nm[8] * nrm.z};
        }
        float len = nrm.magnitude();
        // A normal of zero length cannot be scaled to 1 and becomes straight up. NormalMatrix
        // returns zeros for a transform that flattens the mesh, and its normals end up here.
        nrm = len > 1e-12f ? nrm * (1 / len) : Vec3{0, 1, 0};
        Vec2 uv = T ? Vec2{T->Get(i, 0), T->Get(i, 1)} : Vec2{};
        md.vertices.push_back({MirrorX(v), MirrorX(nrm), uv});
        if (skinned) {
          SkinWeights sw;
          float sum = 0;
          for (int c = 0; c < 4; ++c) {
            float j = J->Get(i, c);
            // Joint numbers are tested even where their weight is 0. The cast below to 8 bits
            // keeps the value only as long as the skin has at most 256 joints, which depends on
            // `maxJoints`.
            if (j < 0 || j >= static_cast<float>(out.joints.size()))
              Fail(fmt::format("node {}: joint {} beyond the skin's {}", ni, j, out.joints.size()));
            sw.joints[c] = static_cast<uint8_t>(j);
            sw.weights[c] = std::max(W->Get(i, c), 0.f);
            sum += sw.weights[c];
          }
          // Weights of 0.5, 0.25, 0.25 and 0.25 add up to 1.25 and become 0.4, 0.2, 0.2 and 0.2.
          // With nothing to divide by, the default applies and the vertex follows joint 0 with
          // full weight.
          if (sum > 1e-6f)
            for (float& w : sw.weights) w /= sum;
          else
            sw = {};
          md.skin.push_back(sw);
        }
      }
      // Mirrored, a triangle's corners run the other way round.
      for (size_t i = 0; i + 2 < idx.size(); i += 3)
        md.indices.insert(md.indices.end(), {base + idx[i], base + idx[i + 2], base + idx[i + 1]});
    }
  }
  if (out.parts.empty()) Fail("no triangles in the model");
  // The first part that has vertices sets the box, and later ones widen it. Parts starting at x =
  // 2 and x = 5 give a minimum of 2, where beginning from a zero box would give 0.
  bool first = true;
  for (ModelPart& part : out.parts) {
    part.mesh.ComputeBounds();
    if (part.mesh.vertices.empty()) continue;
    out.boundsMin = first ? part.mesh.boundsMin
                          : Vec3{std::min(out.boundsMin.x, part.mesh.boundsMin.x),
                                 std::min(out.boundsMin.y, part.mesh.boundsMin.y),
                                 std::min(out.boundsMin.z, part.mesh.boundsMin.z)};
    out.boundsMax = first ? part.mesh.boundsMax
                          : Vec3{std::max(out.boundsMax.x, part.mesh.boundsMax.x),
                                 std::max(out.boundsMax.y, part.mesh.boundsMax.y),
                                 std::max(out.boundsMax.z, part.mesh.boundsMax.z)};
    first = false;
  }
  return out;
}

}  // namespace

// Reports every refusal as one message beginning with `name`, whether it comes from the checks
// here, the library or Convert. An empty `baseDir` stands for a model in memory, for which ReadCb
// reads no files.
std::optional<Model> ParseModel(std::string_view bytes, const std::string& name,
                                const std::string& baseDir, std::string* error,
                                const ModelLimits& limits) {
  auto fail = [&](const std::string& why) -> std::optional<Model> {
    if (error) *error = name + ": " + why;
    return std::nullopt;
  };
  if (bytes.size() > limits.maxBytes)
    return fail("larger than the limit of " + std::to_string(limits.maxBytes) + " bytes");
  try {
    // The first four bytes decide the format, whatever the file is called. Text that is not glb is
    // taken as JSON.
    bool glb = bytes.size() >= 4 && bytes.substr(0, 4) == "glTF";
    std::string_view json = glb ? GlbJson(bytes) : bytes;
    if (JsonDepth(json) > limits.maxDepth)
      return fail("JSON nested deeper than " + std::to_string(limits.maxDepth));
    Io io{baseDir, &limits, {}};
    tinygltf::TinyGLTF loader;
    // The callbacks replace the library's own file access, so what the model names by URI goes
    // through the folder and size checks of ReadCb.
    loader.SetFsCallbacks({&FileExistsCb, &ExpandCb, &ReadCb, &WriteCb, &io});
    loader.SetImageLoader(&ImageCb, &io);
    tinygltf::Model g;
    std::string err, warn;
    const std::string dir = baseDir.empty() ? std::string("/nonexistent") : baseDir;
    bool ok = glb ? loader.LoadBinaryFromMemory(
                        &g, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<unsigned>(bytes.size()), dir)
                  : loader.LoadASCIIFromString(&g, &err, &warn, bytes.data(),
                                               static_cast<unsigned>(bytes.size()), dir);
    if (!ok) {
      std::string why = err.empty() ? "not a glTF model" : err;
      while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
      // The library can report several lines. They are joined into one and cut at 300 characters
      // to keep the message short.
      std::replace(why.begin(), why.end(), '\n', ' ');
      return fail(why.substr(0, 300));
    }
    // Checked again because buffers may come from other files or from text inside the JSON, each
    // with a size of its own.
    for (const auto& b : g.buffers)
      if (b.data.size() > limits.maxBytes) return fail("a buffer beyond the byte limit");
    return Convert(g, io, limits);
  } catch (const Failure& f) {
    return fail(f.why);
  } catch (const std::exception& e) {
    // Takes in what the library or the standard containers throw, such as running out of memory,
    // so that the caller gets an error text instead of an exception.
    return fail(std::string("unreadable: ") + e.what());
  }
}

std::optional<Model> LoadModel(const std::string& path, std::string* error,
                               const ModelLimits& limits) {
  std::string why;
  auto bytes = ReadFile(path, limits.maxBytes, &why);
  if (!bytes) {
    if (error) *error = path + ": " + why;
    return std::nullopt;
  }
  // The model's own folder becomes the base for the buffers and pictures it names. A bare file
  // name has an empty parent path, which ParseModel treats like a model in memory.
  return ParseModel(*bytes, path, std::filesystem::path(path).parent_path().string(), error,
                    limits);
}

}  // namespace wh
