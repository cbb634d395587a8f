#pragma once
// The face of a puzzle tile (a child of its block): when the block jumps to another slot, the face
// is drawn from where it was and slides into place over `duration` seconds, with `slideSound`.
// It runs in the animation step, after every Update of the frame, so the jump is never drawn.
#include "platform/animation/animation_system.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace wh {

class TileSlide : public Component, public Animated {
 public:
  float duration = 0.15f;
  AudioClipPtr slideSound;

  void OnEnable() override;
  void OnDisable() override;
  void Animate(float dt, float unscaledDt) override;
  bool sliding() const { return t_ < duration; }

 private:
  bool primed_ = false;
  Vec3 rest_, from_, lastBlock_, lastFace_;
  float t_ = 0;
};

}  // namespace wh
