/*
 * Computes where interface rectangles lie by walking up the object hierarchy. Frame recurses to
 * the root and comes back down, combining anchors, offsets and scales in canvas units. The screen
 * queries run it afresh, with nothing cached, and multiply or divide by the outermost canvas's
 * scale factor to pass between canvas units and pixels.
 */
#include "platform/ui/rect_transform.h"

#include "platform/core/registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace wh {

WH_COMPONENT(RectTransform) {
  t.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Field("anchoredPosition", &RectTransform::anchoredPosition);
}

namespace {
Vec2 Mul(Vec2 a, Vec2 b) {
  return {a.x * b.x, a.y * b.y};
}
}  // namespace

// Keeps overwriting root on the way up, so with nested canvases the outermost one wins.
Canvas* RectTransform::rootCanvas() const {
  Canvas* root = nullptr;
  for (GameObject* o = gameObject(); o; o = o->parent())
    if (auto* c = o->GetComponent<Canvas>()) root = c;
  return root;
}

float RectTransform::canvasScale() const {
  Canvas* c = rootCanvas();
  return c ? c->scaleFactor() : 1.f;
}

void RectTransform::Frame(Rect* local, Vec2* origin, Vec2* scale) const {
  GameObject* parent = gameObject()->parent();
  // A parent without a RectTransform counts as no parent, so this rectangle is laid out against
  // the screen.
  RectTransform* p = parent ? parent->GetComponent<RectTransform>() : nullptr;
  Rect parentLocal;
  Vec2 parentOrigin{0, 0}, parentScale{1, 1};
  Vec2 aMinF = anchorMin, aMaxF = anchorMax, delta = sizeDelta, pos = anchoredPosition;
  if (p) {
    p->Frame(&parentLocal, &parentOrigin, &parentScale);
  } else {
    // A root fills the screen (in its canvas's units); a canvas root always does.
    Vec2 screen = UISystem::ScreenSize() / canvasScale();
    parentLocal = {0, 0, screen.x, screen.y};
    if (gameObject()->GetComponent<Canvas>()) {
      aMinF = {0, 0};
      aMaxF = {1, 1};
      delta = {0, 0};
      pos = {0, 0};
    }
  }
  Vec2 pmin{parentLocal.x, parentLocal.y}, psize{parentLocal.width, parentLocal.height};
  Vec2 aMin = pmin + Mul(psize, aMinF), aMax = pmin + Mul(psize, aMaxF);
  // Anchors from 0 to 1 across a parent 800 wide with a delta of -20 give 780; with equal anchors
  // the delta is the whole size.
  Vec2 size = aMax - aMin + delta;
  Vec2 pivotPos = aMin + Mul(aMax - aMin, pivot) + pos;
  Vec3 ls = transform().localScale();
  *local = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  *origin = parentOrigin + Mul(pivotPos, parentScale);
  *scale = Mul(parentScale, {ls.x, ls.y});
}

Rect RectTransform::rect() const {
  Rect r;
  Vec2 o, s;
  Frame(&r, &o, &s);
  return r;
}

Rect RectTransform::screenRect() const {
  Rect r;
  Vec2 o, s;
  Frame(&r, &o, &s);
  float k = canvasScale();
  // r.x and r.y are offsets from the pivot, so scaling them before adding the origin scales the
  // rectangle about its pivot.
  Vec2 min = (o + Mul({r.x, r.y}, s)) * k;
  Vec2 size = Mul({r.width, r.height}, s) * k;
  // A negative scale mirrors; keep the rectangle's size positive.
  if (size.x < 0) min.x += size.x, size.x = -size.x;
  if (size.y < 0) min.y += size.y, size.y = -size.y;
  return {min.x, min.y, size.x, size.y};
}

Vec2 RectTransform::screenPivot() const {
  Rect r;
  Vec2 o, s;
  Frame(&r, &o, &s);
  return o * canvasScale();
}

bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vec2 screenPoint,
                                        const Camera* /*overlay canvases need none*/, Vec2* local) {
  if (!rect) return false;
  Rect r;
  Vec2 o, s;
  rect->Frame(&r, &o, &s);
  float k = rect->canvasScale();
  // These are the divisors below; on false, *local is left untouched.
  if (k == 0 || s.x == 0 || s.y == 0) return false;
  Vec2 c = screenPoint / k - o;
  if (local) *local = {c.x / s.x, c.y / s.y};
  return true;
}

bool RectangleContainsScreenPoint(const RectTransform* rect, Vec2 screenPoint) {
  return rect && rect->screenRect().Contains(screenPoint);
}

}  // namespace wh
