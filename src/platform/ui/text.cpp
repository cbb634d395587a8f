/*
 * Registers the fields scene data can set on a label, and works out its font, glyph layout and
 * colour on demand. The getters are const but refresh mutable caches by comparing the fields with
 * the values last used, so code that changes a field has nothing to notify.
 */
#include "platform/ui/text.h"

#include "platform/core/registry.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace wh {

WH_COMPONENT(Text) {
  t.Field("text", &Text::text)
      .Field("font", &Text::font)
      .Field("fontSize", &Text::fontSize)
      .Field("color", &Text::color)
      .Field("alignment", &Text::alignment)
      .Field("wrap", &Text::wrap)
      .Field("lineSpacing", &Text::lineSpacing)
      .Field("raycastTarget", &Text::raycastTarget);
}

std::shared_ptr<Font> Text::fontAsset() const {
  if (!font_ || fontName_ != font) {
    font_ = UISystem::Get().font(font);
    fontName_ = font;
    // The comparison in layout() does not include the font name, so a new font has to drop the old
    // layout here.
    laid_ = false;
  }
  return font_;
}

const TextLayout& Text::layout() const {
  std::shared_ptr<Font> f = fontAsset();
  auto* rt = GetComponent<RectTransform>();
  Rect r = rt ? rt->screenRect() : Rect{};
  TextSettings s;
  s.pixelSize = fontSize * (rt ? rt->canvasScale() : 1.f);
  s.alignment = alignment;
  s.wrap = wrap;
  s.lineSpacing = lineSpacing;
  // The quads refer to places in the font's atlas, so a new atlas generation makes them stale even
  // when the label itself is unchanged.
  bool same = laid_ && laidText_ == text && laidRect_ == r &&
              laidSettings_.pixelSize == s.pixelSize && laidSettings_.alignment == s.alignment &&
              laidSettings_.wrap == s.wrap && laidSettings_.lineSpacing == s.lineSpacing &&
              layout_.atlasGeneration == f->atlas().generation();
  if (!same) {
    layout_ = f->Layout(text, r, s);
    laidText_ = text;
    laidRect_ = r;
    laidSettings_ = s;
    laid_ = true;
  }
  return layout_;
}

Color Text::displayedColor() const {
  Color c = fontAsset()->placeholder() ? Color{1, 0, 1, color.w} : color;
  return {c.x * tint.x, c.y * tint.y, c.z * tint.z, c.w * tint.w};
}

}  // namespace wh
