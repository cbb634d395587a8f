/*
 * Computes the opening's world box and registers the portal's fields by name.
 */
#include "platform/render/render_portal.h"

#include "platform/core/game_object.h"
#include "platform/core/registry.h"

namespace wh {

void RenderPortal::Bounds(Vec3* lo, Vec3* hi) const {
  Vec3 c = transform().position() + center;
  // A negative size still keeps lo below hi: -2 gives a half extent of 1.
  Vec3 h{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f};
  *lo = c - h;
  *hi = c + h;
}

WH_COMPONENT(RenderPortal) {
  t.Field("center", &RenderPortal::center)
      .Field("size", &RenderPortal::size)
      .Field("leaf", &RenderPortal::leaf);
}

}  // namespace wh
