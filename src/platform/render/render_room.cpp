/*
 * Computes the room's world box and registers its fields.
 */
#include "platform/render/render_room.h"

#include "platform/core/game_object.h"
#include "platform/core/registry.h"

namespace wh {

void RenderRoom::Bounds(Vec3* lo, Vec3* hi) const {
  // Only the position is used: turning the object does not turn the box.
  Vec3 c = transform().position() + center;
  Vec3 h{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f};
  *lo = c - h;
  *hi = c + h;
}

WH_COMPONENT(RenderRoom) {
  t.Field("center", &RenderRoom::center).Field("size", &RenderRoom::size);
}

}  // namespace wh
