/*
 * Stores a new screen size only if both sides are positive.
 */
#include "platform/bridge/screen.h"

namespace wh {

void Screen::SetSize(int w, int h) {
  if (w > 0 && h > 0) {
    width_ = w;
    height_ = h;
  }
}

}  // namespace wh
