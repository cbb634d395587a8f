#pragma once
// An object that knocks: a hard impact (relative speed above 2 units a second) plays its sound
// and calls the enemy to it, unless it belongs to the tutorial. The tutorial's plate also
// completes the first task on its first hard impact after the scene loads.
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace wh {

class CollideEvent : public Component {
 public:
  AudioClipPtr collideSound;
  bool isTutorial = false;
  bool PlateToDrop = false;
  bool playOnce = true;

  static constexpr float kHardImpact = 2.f;  // units per second; this speed itself is soft

  void OnCollisionEnter(const Collision& collision) override;
};

}  // namespace wh
