/*
 * Keeps a list of interface groups in the opposite state to the component's own object, with one
 * flag for each direction; both directions go through Set.
 */
#include "world/canvas_group_enable_disable.h"

#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(CanvasGroupEnableDisable) {
  t.Field("canvas", &CanvasGroupEnableDisable::canvas)
      .Field("OnlyEnable", &CanvasGroupEnableDisable::OnlyEnable)
      .Field("OnlyDisable", &CanvasGroupEnableDisable::OnlyDisable);
}

void CanvasGroupEnableDisable::Set(bool shown) {
  for (const Ref<CanvasGroup>& g : canvas) {
    // An invisible group could still catch touches, so all three properties change together.
    g->alpha = shown ? 1.f : 0.f;
    g->interactable = shown;
    g->blocksRaycasts = shown;
  }
}

void CanvasGroupEnableDisable::OnEnable() {
  if (OnlyEnable) Set(false);
}

void CanvasGroupEnableDisable::OnDisable() {
  if (OnlyDisable) Set(true);
}

}  // namespace wh
