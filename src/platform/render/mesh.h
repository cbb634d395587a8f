#pragma once
// Triangle meshes on the CPU: the primitives made in code and meshes read from OBJ files.
// Winding: seen from outside, a triangle's (b-a)x(c-a) points along its outward normal.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace wh {

struct Vertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

// The bones that move a vertex of a skinned mesh: up to four, weights summing to 1.
struct SkinWeights {
  uint8_t joints[4] = {0, 0, 0, 0};
  float weights[4] = {1, 0, 0, 0};
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle
  std::vector<SkinWeights> skin;  // empty, or one per vertex
  Vec3 boundsMin, boundsMax;
  void ComputeBounds();
};

// Unit primitives centred on the origin: a 1 m cube, a 1x1 m plane facing up, a 1x1 m quad
// facing -Z, a sphere of 1 m diameter, a cylinder and a capsule 2 m tall and 1 m wide.
MeshData MakeBox();
MeshData MakePlane();
MeshData MakeQuad();
MeshData MakeSphere(int segments = 24, int rings = 16);
MeshData MakeCylinder(int segments = 24);
MeshData MakeCapsule(int segments = 24, int rings = 16);
// The primitive of this name ("box", "plane", "quad", "sphere", "cylinder", "capsule").
std::optional<MeshData> MakePrimitive(std::string_view name);

struct ObjLimits {
  size_t maxBytes = 64u << 20;
  size_t maxVertices = 2'000'000;  // of the resulting mesh
};

// Reads Wavefront OBJ text (v, vt, vn, f; polygons are fanned). Files use right-handed
// coordinates, so Z is mirrored. Nothing on failure, with "file:line: reason" in `error`.
std::optional<MeshData> ParseObj(std::string_view text, const std::string& file, std::string* error,
                                 const ObjLimits& limits = {});

}  // namespace wh
