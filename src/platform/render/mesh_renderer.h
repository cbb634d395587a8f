#pragma once
// Draws a mesh with a material at its object's transform.
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace wh {

struct Material {
  Color color{1, 1, 1, 1};
  // "plaster", "wood", "tiles", "white" are made in code; any other name is a picture
  // assets/textures/NAME (".png" added when it has no extension). Empty: plain colour.
  std::string texture;
  Color emission{0, 0, 0, 1};  // added light, seen in the dark
  Vec2 tiling{1, 1};           // texture repeats across the mesh
  static void Reflect(StructFields<Material>& f);
};

class MeshRenderer : public Component {
 public:
  // A primitive ("box", "plane", "quad", "sphere", "cylinder", "capsule") or an OBJ file
  // assets/models/NAME.obj ("chair.obj").
  std::string mesh = "box";
  Material material;
};

}  // namespace wh
