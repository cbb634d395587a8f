/*
 * Compares the rounded screen ratio with a short list once at start and, on a match, makes the
 * canvases scale by height. The sleep timeout depends on isGamePlay alone.
 */
#include "menu/camera_multi_resolution.h"

#include "platform/bridge/screen.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(CameraMultiResolution) {
  t.Field("canvas1", &CameraMultiResolution::canvas1)
      .Field("canvas2", &CameraMultiResolution::canvas2)
      .Field("isGamePlay", &CameraMultiResolution::isGamePlay);
}

float CameraMultiResolution::RoundedRatio(int width, int height) {
  if (height <= 0) return 0;
  float ratio = static_cast<float>(width) / static_cast<float>(height);
  // For 1200 by 1920 the ratio is 0.625, so 62.5 goes to the even 62 and the result is 0.62, which
  // MatchesHeight lists; 0.63 would miss.
  return static_cast<float>(RoundHalfToEven(ratio * 100)) / 100;
}

bool CameraMultiResolution::MatchesHeight(float r) {
  // Exact comparison works because dividing a whole number by 100 gives the same float as the
  // two-place literal.
  for (float m : {0.59f, 0.62f, 0.67f, 0.6f, 0.75f})
    if (r == m) return true;
  return false;
}

void CameraMultiResolution::Start() {
  float r = RoundedRatio(Screen::width(), Screen::height());
  Log::Infof("{}", r);
  if (MatchesHeight(r)) {
    if (canvas1) canvas1->matchWidthOrHeight = 1;
    if (canvas2) canvas2->matchWidthOrHeight = 1;
  }
  Screen::sleepTimeout = isGamePlay ? SleepTimeout::NeverSleep : SleepTimeout::SystemSetting;
}

}  // namespace wh
