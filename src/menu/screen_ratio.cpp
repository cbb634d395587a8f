#include "menu/screen_ratio.h"

#include <cmath>

#include "platform/core/log.h"

namespace wh {

namespace {
// Nearest, exact halves to the even neighbour (the default rounding mode).
double RoundEven(double v) {
  return std::nearbyint(v);
}
}  // namespace

Vec2 AspectRatio::GetAspectRatio(int x, int y, bool debug) {
  if (x <= 0 || y <= 0) return {1, 1};
  float f = static_cast<float>(x) / static_cast<float>(y);
  // Some n of at most 200 brings f * n within 0.005 of a whole number; the bound only guards.
  for (int n = 1; n <= 100000; ++n) {
    float g = f * static_cast<float>(n);
    double a = RoundEven(static_cast<double>(g) * 100) / 100;
    if (a == RoundEven(g)) {
      if (debug) Log::Infof("Aspect ratio is {}:{} (Resolution: {}x{})", g, n, x, y);
      return {static_cast<float>(a), static_cast<float>(n)};
    }
  }
  return {f, 1};
}

}  // namespace wh
