#pragma once
// An object that turns about its own up axis with the horizontal pointer movement (the models of
// the selection screen), and the hit-and-scream effect: the blood overlay, a hit, and half a
// second later a scream.
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace wh {

class RotateObject : public Component {
 public:
  static constexpr float kScreamDelay = 0.5f;

  float horizontalSpeed = 2.0f;
  float verticalSpeed = 2.0f;      // kept for the scene data; nothing turns by it
  Ref<GameObject> objectToEnable;  // kept for the scene data
  Ref<GameObject> bloodImage;
  AudioClipPtr hitSound;
  AudioClipPtr screamingSound;

  void Update() override;
  void EnableUI();
  // The scream (a delayed call by name).
  void Delay();
};

}  // namespace wh
