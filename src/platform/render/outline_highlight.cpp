/*
 * Registers the outline's colour and width as named fields of the component.
 */
#include "platform/render/outline_highlight.h"

#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(OutlineHighlight) {
  t.Field("color", &OutlineHighlight::color).Field("width", &OutlineHighlight::width);
}

}  // namespace wh
