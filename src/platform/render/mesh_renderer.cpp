#include "platform/render/mesh_renderer.h"

namespace wh {

void Material::Reflect(StructFields<Material>& f) {
  f.Field("color", &Material::color)
      .Field("texture", &Material::texture)
      .Field("emission", &Material::emission)
      .Field("tiling", &Material::tiling);
}

WH_COMPONENT(MeshRenderer) {
  t.Field("mesh", &MeshRenderer::mesh).Field("material", &MeshRenderer::material);
}

}  // namespace wh
