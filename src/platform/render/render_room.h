#pragma once
// A room for drawing: a box the renderer uses to draw only what the camera can see. From the room
// the camera is in, it draws the rooms seen through openings (RenderPortal) and through the
// openings beyond those; what lies in no room is always drawn, and so is everything while the
// camera is in no room. A software renderer pays for every triangle it is given, hidden or not.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace wh {

class RenderRoom : public Component {
 public:
  Vec3 center;         // the box's middle, from the object's position, along the world's axes
  Vec3 size{1, 1, 1};  // the box's extent (floor to ceiling, wall to wall)
  // The box in world coordinates.
  void Bounds(Vec3* lo, Vec3* hi) const;
};

}  // namespace wh
