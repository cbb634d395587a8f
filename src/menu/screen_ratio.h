#pragma once
// A screen size reduced to two small whole numbers, e.g. 1920x1080 to 16:9, for fitting cameras
// and canvases.
#include "platform/core/math.h"

namespace wh {

class AspectRatio {
 public:
  // (across, down). Only a `debug` of true logs the result. A side of zero or less is (1, 1).
  static Vec2 GetAspectRatio(int x, int y) { return GetAspectRatio(x, y, false); }
  static Vec2 GetAspectRatio(int x, int y, bool debug);
  static Vec2 GetAspectRatio(Vec2 xy) { return GetAspectRatio(xy, false); }
  static Vec2 GetAspectRatio(Vec2 xy, bool debug) {
    return GetAspectRatio(static_cast<int>(xy.x), static_cast<int>(xy.y), debug);
  }
};

}  // namespace wh
