/*
 * Binds Image's serialised fields to their names and multiplies colour by tint per channel, so a
 * tint of 0.5 on 0.8 draws 0.4.
 */
#include "platform/ui/image.h"

namespace wh {

WH_COMPONENT(Image) {
  t.Field("sprite", &Image::sprite)
      .Field("overrideSprite", &Image::overrideSprite)
      .Field("color", &Image::color)
      .Field("raycastTarget", &Image::raycastTarget)
      .Field("preserveAspect", &Image::preserveAspect)
      .Field("fillAmount", &Image::fillAmount);
}

Color Image::displayedColor() const {
  return {color.x * tint.x, color.y * tint.y, color.z * tint.z, color.w * tint.w};
}

}  // namespace wh
