#pragma once
// Images: a sprite (or a plain colour) filling a rectangle, optionally filled only partway.
#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/ui/sprite.h"

namespace wh {

// A float that always lies in 0..1: values written outside are clamped.
class UnitFloat {
 public:
  UnitFloat(float v = 1) : v_(Clamp01(v)) {}
  UnitFloat& operator=(float v) {
    v_ = Clamp01(v);
    return *this;
  }
  operator float() const { return v_; }

 private:
  float v_;
};
template <>
struct Codec<UnitFloat> {
  static void Read(UnitFloat& v, const json& j, RefResolver& r) {
    float f = 1;
    Codec<float>::Read(f, j, r);
    v = f;
  }
  static json Write(const UnitFloat& v, RefResolver&) { return static_cast<float>(v); }
};

class Image : public Component {
 public:
  SpritePtr sprite;          // null: a plain rectangle of `color`
  SpritePtr overrideSprite;  // shown instead of `sprite` while set
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;
  bool preserveAspect = false;  // fit the sprite's aspect inside the rectangle, centred
  UnitFloat fillAmount = 1;     // horizontal fill from the left

  const SpritePtr& activeSprite() const { return overrideSprite ? overrideSprite : sprite; }
  // Colour as drawn: `color` times the tint a button puts on it (alpha not yet multiplied by
  // canvas groups).
  Color displayedColor() const;
  Color tint{1, 1, 1, 1};  // set by a Button targeting this image; not saved
};

}  // namespace wh
