/*
 * Registers the fields of the mesh components and computes the matrices that bend a skin. PoseSkin
 * looks up each joint's bone by name below the given object, gathers the bone's pose from local
 * transforms and combines it with the inverse bind matrix.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/game_object.h"

namespace wh {

void Material::Reflect(StructFields<Material>& f) {
  f.Field("color", &Material::color)
      .Field("texture", &Material::texture)
      .Field("emission", &Material::emission)
      .Field("tiling", &Material::tiling)
      .Field("specular", &Material::specular);
}

WH_COMPONENT(MeshRenderer) {
  t.Field("mesh", &MeshRenderer::mesh)
      .Field("material", &MeshRenderer::material)
      .Field("materials", &MeshRenderer::materials);
}

namespace {
// Searches depth first and starts with the object itself, so the first of several equal names
// wins.
const GameObject* FindByName(const GameObject& o, const std::string& name) {
  if (o.name == name) return &o;
  for (auto& c : o.children())
    if (const GameObject* f = FindByName(*c, name)) return f;
  return nullptr;
}
}  // namespace

std::vector<Mat4> PoseSkin(const GameObject& root, const std::vector<std::string>& joints,
                           const std::vector<Mat4>& inverseBind) {
  std::vector<Mat4> out(joints.size());
  for (size_t j = 0; j < joints.size() && j < inverseBind.size(); ++j) {
    const GameObject* bone = FindByName(root, joints[j]);
    if (!bone) continue;
    Mat4 rel;
    // Each parent multiplies from the left. For a hand under an arm under the root, this gives arm
    // * hand, and the root's own transform stays out, so the result is relative to it.
    for (const GameObject* x = bone; x && x != &root; x = x->parent()) {
      const Transform& t = x->transform;
      rel = Mat4::TRS(t.localPosition(), t.localRotation(), t.localScale()) * rel;
    }
    out[j] = rel * inverseBind[j];
  }
  return out;
}

// Registered after its base in this file, so that the base's fields are known here.
WH_COMPONENT(SkinnedMeshRenderer) {
  t.Base<MeshRenderer>();
}

}  // namespace wh
