/*
 * Works out how UI objects are layered, scaled, faded and locked, from the hierarchy as it stands
 * at the call; no result is cached. Canvas searches its ancestors for layering and asks the
 * CanvasScaler beside it for the scale, while the three CanvasGroup queries share one upward walk
 * and differ in how they combine the groups.
 */
#include "platform/ui/canvas.h"

#include <cmath>

#include "platform/ui/ui_system.h"

namespace wh {

WH_COMPONENT(Canvas) {
  t.Field("sortingOrder", &Canvas::sortingOrder).Field("overrideSorting", &Canvas::overrideSorting);
}

WH_COMPONENT(CanvasScaler) {
  t.Field("uiScaleMode", &CanvasScaler::uiScaleMode)
      .Field("scaleFactor", &CanvasScaler::scaleFactor)
      .Field("referenceResolution", &CanvasScaler::referenceResolution)
      .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

WH_COMPONENT(CanvasGroup) {
  t.Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

void Codec<CanvasScaler::ScaleMode>::Read(CanvasScaler::ScaleMode& v, const json& j, RefResolver&) {
  // Takes the name or its number; Write gives the name, so a 0 read in is written back as
  // "ConstantPixelSize".
  if (j == "ConstantPixelSize" || j == 0)
    v = CanvasScaler::ScaleMode::ConstantPixelSize;
  else if (j == "ScaleWithScreenSize" || j == 1)
    v = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  else
    throw FieldError("expected \"ConstantPixelSize\" or \"ScaleWithScreenSize\"");
}
json Codec<CanvasScaler::ScaleMode>::Write(const CanvasScaler::ScaleMode& v, RefResolver&) {
  return v == CanvasScaler::ScaleMode::ConstantPixelSize ? "ConstantPixelSize"
                                                         : "ScaleWithScreenSize";
}

bool Canvas::startsLayer() const {
  if (!enabled()) return false;
  if (overrideSorting) return true;
  // Disabled canvases above do not count, so a nested canvas starts a layer of its own once every
  // canvas above it is disabled.
  for (const GameObject* p = gameObject()->parent(); p; p = p->parent())
    if (auto* c = p->GetComponent<Canvas>(); c && c->enabled()) return false;
  return true;
}

float Canvas::scaleFactor() const {
  auto* s = GetComponent<CanvasScaler>();
  if (!s || !s->enabled()) return 1;
  return s->ComputeScale(UISystem::ScreenSize());
}

float CanvasScaler::ComputeScale(Vec2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
    return 1;
  // Blend width and height matching in log space, so that a screen twice as wide and half as
  // tall keeps the scale at 1 with a match of 0.5.
  float lw = std::log2(screen.x / referenceResolution.x);
  float lh = std::log2(screen.y / referenceResolution.y);
  float m = Clamp01(matchWidthOrHeight);
  // With a reference of 800x600, a 1920x1080 screen gives ratios of 2.4 and 1.8: match 0 returns
  // 2.4, match 1 returns 1.8, and 0.5 their geometric mean, about 2.08.
  return std::exp2(lw + (lh - lw) * m);
}

namespace {
template <class F>
void WalkGroups(const GameObject* obj, F&& f) {
  // Walked by buttons every frame: no list of the groups is made.
  for (const GameObject* o = obj; o; o = o->parent())
    for (auto& c : o->components()) {
      auto* g = dynamic_cast<CanvasGroup*>(c.get());
      if (!g || !g->enabled()) continue;
      f(*g);
      // Checked after `f`, so a group that ignores its parents still counts itself; the walk then
      // ends and nothing above it counts.
      if (g->ignoreParentGroups) return;
    }
}
}  // namespace

// A group at 0.5 on the object and another at 0.5 on its parent give 0.25, or 0.5 if the object's
// group ignores its parents; no groups give 1.
float CanvasGroup::EffectiveAlpha(const GameObject* obj) {
  float a = 1;
  WalkGroups(obj, [&](const CanvasGroup& g) { a *= Clamp01(g.alpha); });
  return a;
}
bool CanvasGroup::Interactable(const GameObject* obj) {
  bool on = true;
  WalkGroups(obj, [&](const CanvasGroup& g) { on = on && g.interactable; });
  return on;
}
bool CanvasGroup::BlocksRaycasts(const GameObject* obj) {
  bool on = true;
  WalkGroups(obj, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
  return on;
}

}  // namespace wh
