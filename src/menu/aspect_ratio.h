#pragma once
// The screen's aspect ratio as a pair of small whole numbers, such as (16, 9).
#include "platform/core/math.h"

namespace wh {

class AspectRatio {
 public:
  // (width part, height part); the variants without `debug` never log. Sizes that are not
  // positive give (1, 1).
  static Vec2 GetAspectRatio(int x, int y) { return GetAspectRatio(x, y, false); }
  static Vec2 GetAspectRatio(int x, int y, bool debug);
  static Vec2 GetAspectRatio(Vec2 xy) { return GetAspectRatio(xy, false); }
  static Vec2 GetAspectRatio(Vec2 xy, bool debug) {
    return GetAspectRatio(static_cast<int>(xy.x), static_cast<int>(xy.y), debug);
  }
};

}  // namespace wh
