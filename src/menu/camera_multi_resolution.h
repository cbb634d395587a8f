#pragma once
// Fits the canvases to tall phone screens (they scale with the screen's height there) and sets
// the screen's sleep behaviour.
#include "platform/core/component.h"
#include "platform/ui/canvas.h"

namespace wh {

class CameraMultiResolution : public Component {
 public:
  Ref<CanvasScaler> canvas1, canvas2;  // either may be unset
  bool isGamePlay = false;

  void Start() override;
  // The screen's width over height to two places, halves to even.
  static float RoundedRatio(int width, int height);
  static bool MatchesHeight(float ratio);
};

}  // namespace wh
