#pragma once
// The enemy's look in the gameplay scene: whenever its object becomes active, every mesh of
// veldaObjects takes the material of the look chosen in the menu ("CurrentIndex").
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/mesh_renderer.h"

namespace wh {

class SkinApplier : public Component {
 public:
  std::vector<Ref<GameObject>> veldaObjects;
  std::vector<Material> veldaMat;  // one per look, in the menu's order
  int currentItemIndex = 0;

  void OnEnable() override;

  // Gives every mesh of `objects` (and of their children) the material of look `index`. A look
  // without a material falls back to the first one, a missing object is passed over; each with
  // one warning naming `who`. The look that was applied, or -1 when there is no material at all.
  static int ApplyLook(const std::vector<Ref<GameObject>>& objects,
                       const std::vector<Material>& materials, int index, std::string_view who);
};

}  // namespace wh
