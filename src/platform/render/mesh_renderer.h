#pragma once
// Draws a mesh with a material at its object's transform.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/render/matrix.h"

namespace wh {

struct Material {
  Color color{1, 1, 1, 1};
  // "plaster", "wood", "tiles", "fabric", "white" are made in code; any other name is a picture
  // assets/textures/NAME (".png" added when it has no extension). Empty: plain colour.
  std::string texture;
  Color emission{0, 0, 0, 1};  // added light, seen in the dark
  Vec2 tiling{1, 1};           // texture repeats across the mesh
  float specular = 0;          // a glint where the torch catches it (0: matt)
  static void Reflect(StructFields<Material>& f);
};

class MeshRenderer : public Component {
 public:
  // A primitive ("box", "plane", "quad", "sphere", "cylinder", "capsule"), an OBJ file
  // assets/models/NAME.obj ("chair.obj") or a glTF model assets/models/NAME.glb / NAME.gltf.
  std::string mesh = "box";
  // Primitives and OBJ meshes are drawn with `material`. A glTF model brings its own materials,
  // one per slot; an entry of `materials` replaces the model's material of that slot.
  Material material;
  std::vector<Material> materials;
};

// A glTF model with a skin, bent by the bones of a rig: each joint of the model's skin is the
// object of the same name among this object's descendants (a joint without one stays at rest).
// Slot 0 of a character is the look that character selection puts on it (`materials[0]`).
class SkinnedMeshRenderer : public MeshRenderer {};

// The matrices that bend a skinned model on `root`, one per joint: the pose of the joint's bone
// relative to `root` times its inverse bind matrix (identity, the rest pose, for a joint without
// a bone). A vertex goes where its weights' blend of these takes it.
std::vector<Mat4> PoseSkin(const GameObject& root, const std::vector<std::string>& joints,
                           const std::vector<Mat4>& inverseBind);

}  // namespace wh
