#pragma once
// Layout of user-interface objects: a rectangle placed by anchors (fractions of the parent's
// rectangle), a pivot, a size delta and an anchored position, in canvas units. Canvas units are
// screen pixels divided by the canvas's scale factor.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/font.h"

namespace wh {

class Camera;
class Canvas;

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};
  Vec2 anchoredPosition{0, 0};

  // The rectangle relative to the pivot, in canvas units (x, y = -pivot * size).
  Rect rect() const;
  float width() const { return rect().width; }
  float height() const { return rect().height; }
  // The rectangle on screen in pixels, origin bottom left. The transform's local scale scales it
  // about the pivot. Without a canvas above, the screen is the parent.
  Rect screenRect() const;
  // Where the pivot lies on screen.
  Vec2 screenPivot() const;
  // Scale factor of the canvas this rectangle belongs to (1 when none).
  float canvasScale() const;
  Canvas* rootCanvas() const;

 private:
  friend bool ScreenPointToLocalPointInRectangle(const RectTransform*, Vec2, const Camera*, Vec2*);
  // This rectangle's local frame: canvas point = origin + local point * scale, local points
  // measured from the pivot; *local is rect().
  void Frame(Rect* local, Vec2* origin, Vec2* scale) const;
};

// Converts a screen point into the rectangle's local space: canvas units measured from its pivot.
// False when there is no rectangle or it has no size on screen.
bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vec2 screenPoint,
                                        const Camera* camera, Vec2* local);
inline bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vec2 screenPoint,
                                               Vec2* local) {
  return ScreenPointToLocalPointInRectangle(rect, screenPoint, nullptr, local);
}
// True when the screen point lies inside the rectangle.
bool RectangleContainsScreenPoint(const RectTransform* rect, Vec2 screenPoint);

}  // namespace wh
