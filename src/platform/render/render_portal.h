#pragma once
// An opening between rooms for drawing (see RenderRoom): a doorway, an arch, a stair well. It
// joins the rooms its box touches. While its `leaf` (a door) is shut, that is while the leaf's
// bounds lie flat across the opening, nothing is seen through it.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace wh {

class GameObject;

class RenderPortal : public Component {
 public:
  Vec3 center;         // the opening's middle, from the object's position, along the world's axes
  Vec3 size{1, 1, 1};  // its extent; the thin side runs through the wall
  Ref<GameObject> leaf;
  void Bounds(Vec3* lo, Vec3* hi) const;
};

}  // namespace wh
