/*
 * Turns its object each frame by the pointer axis times the speed, unscaled by frame time: 10 at
 * 0.2 gives 2.
 */
#include "menu/velda_rotation.h"

#include "platform/core/registry.h"
#include "platform/input/input.h"

namespace wh {

WH_COMPONENT(VeldaRotation) {
  t.Field("rotationSpeed", &VeldaRotation::rotationSpeed).Field("active", &VeldaRotation::active);
}

void VeldaRotation::Update() {
  float turn = Input::Get().GetAxis("Mouse X") * rotationSpeed;
  if (turn != 0) transform().Rotate(Vec3{0, -1, 0}, turn);
}

}  // namespace wh
