// A glTF model, binary (.glb) or text (.gltf), through the model reader with the game's limits:
// whatever it accepts must hold only checked indices, weights and joints, as the renderer
// trusts them.
#include <cmath>
#include <cstdio>

#include "fuzz_support.h"
#include "fuzz_target.h"
#include "platform/render/model.h"

WH_FUZZ_TARGET(gltf) {
  std::string bytes = wh::fuzz::Text(data, size);
  // The folder beside the model holds one buffer file, so relative URIs are exercised too.
  const std::string dir = wh::fuzz::Scratch() + "/models";
  static bool once = [&] {
    wh::fuzz::WriteFile(dir + "/side.bin", std::string(64, '\x01'));
    return true;
  }();
  (void)once;
  std::string err;
  std::optional<wh::Model> m = wh::ParseModel(bytes, "fuzz.glb", dir, &err);
  if (!m) {
    if (err.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  for (const wh::ModelPart& p : m->parts) {
    if (p.material >= static_cast<int>(m->materials.size())) std::abort();
    if (!p.mesh.skin.empty() && p.mesh.skin.size() != p.mesh.vertices.size()) std::abort();
    for (uint32_t i : p.mesh.indices)
      if (i >= p.mesh.vertices.size()) std::abort();
    for (const wh::SkinWeights& w : p.mesh.skin)
      for (int k = 0; k < 4; ++k)
        if (w.joints[k] >= m->joints.size() || !(w.weights[k] >= 0)) std::abort();
    for (const wh::Vertex& v : p.mesh.vertices)
      if (!std::isfinite(v.position.x) || !std::isfinite(v.normal.y)) std::abort();
  }
  for (const wh::ModelMaterial& mm : m->materials)
    if (mm.image >= static_cast<int>(m->images.size())) std::abort();
  if (m->inverseBind.size() != m->joints.size()) std::abort();
  return 0;
}
