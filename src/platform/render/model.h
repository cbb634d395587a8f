#pragma once
// Models read from glTF 2.0 files (.glb, or .gltf with its buffers beside it) through tinygltf:
// the meshes of every node baked into the model's own frame and grouped by material, the
// materials, the pictures they use, the node hierarchy and one skin.
//
// glTF is right-handed; the engine is left-handed with +Z forward, so X is mirrored on the way in
// (a model's front stays its front) and triangles are turned to the engine's winding.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/bitmap.h"
#include "platform/render/mesh.h"

namespace wh {

struct ModelMaterial {
  std::string name;
  Color color{1, 1, 1, 1};
  Color emission{0, 0, 0, 1};
  int image = -1;  // index into Model::images, -1 for none
  // A texture the engine makes in code ("wood", "plaster", ...), named by the file's
  // extras {"texture": NAME, "tiling": [u, v]}; used when `image` is -1.
  std::string texture;
  Vec2 tiling{1, 1};
  float specular = 0;  // extras {"specular": s}: a glint of the torch (wet eyes, brass)
};

// The triangles of one material. Skinned parts keep the bind pose and carry their weights.
struct ModelPart {
  MeshData mesh;
  int material = -1;  // index into Model::materials, -1 for a plain white one
};

struct ModelNode {
  std::string name;
  int parent = -1;
  Vec3 position;
  Quat rotation;
  Vec3 scale{1, 1, 1};
};

struct ModelImage {
  std::string name;  // the image's name or URI, for messages
  Bitmap bitmap;     // empty when the picture could not be read
  std::string error;
};

struct Model {
  std::vector<ModelPart> parts;
  std::vector<ModelMaterial> materials;
  std::vector<ModelImage> images;
  std::vector<ModelNode> nodes;
  // The skin: the nodes that are its joints (their names find the bones of a rig) and the
  // matrices taking the model's frame to each joint's own at bind time (column-major).
  std::vector<int> joints;
  std::vector<std::array<float, 16>> inverseBind;
  Vec3 boundsMin, boundsMax;
};

struct ModelLimits {
  size_t maxBytes = 32u << 20;  // the file, and each buffer or picture it names
  size_t maxVertices = 500'000;
  size_t maxIndices = 1'500'000;
  size_t maxNodes = 1024;
  size_t maxJoints = 32;  // what the renderer's shader holds
  int maxDepth = 64;      // JSON nesting and node hierarchy
};

// Reads the file at `path`. Nothing on failure, with "path: reason" in `error`.
std::optional<Model> LoadModel(const std::string& path, std::string* error,
                               const ModelLimits& limits = {});
// Reads a model from bytes already in memory; `baseDir` is where its relative URIs are looked
// up (empty: none may be read).
std::optional<Model> ParseModel(std::string_view bytes, const std::string& name,
                                const std::string& baseDir, std::string* error,
                                const ModelLimits& limits = {});

}  // namespace wh
