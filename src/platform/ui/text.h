#pragma once
// Text labels: UTF-8 text laid out in the object's rectangle with a TrueType font.
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/ui/font.h"

namespace wh {

class Text : public Component {
 public:
  std::string text;
  // A font name: assets/fonts/NAME.ttf, else the system's DejaVu fonts
  // (/usr/share/fonts/truetype/dejavu/NAME.ttf).
  std::string font = "DejaVuSans";
  int fontSize = 14;  // canvas units
  Color color{0.196f, 0.196f, 0.196f, 1};
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;  // wrap to the rectangle's width; false lets lines run past it
  float lineSpacing = 1;
  bool raycastTarget = false;

  // The font in use (loaded on first use; a placeholder when the file is missing).
  std::shared_ptr<Font> fontAsset() const;
  // The glyph quads for the current screen rectangle, recomputed when anything changed.
  const TextLayout& layout() const;
  // Magenta when the font is a placeholder, else `color`; times `tint`.
  Color displayedColor() const;
  Color tint{1, 1, 1, 1};  // set by the Button this label sits on; not saved

 private:
  mutable std::shared_ptr<Font> font_;
  mutable std::string fontName_;
  mutable TextLayout layout_;
  mutable std::string laidText_;
  mutable Rect laidRect_;
  mutable TextSettings laidSettings_;
  mutable bool laid_ = false;
};

}  // namespace wh
