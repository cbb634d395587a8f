#pragma once
// The ear: sounds are placed relative to this component's object. Also the master controls.
#include "platform/core/component.h"

namespace wh {

class AudioListener : public Component {
 public:
  // Master volume (clamped to 0..1 where it is applied) and the global pause: paused voices
  // hold their place and resume from it. Both belong to the process, not to a scene.
  static inline float volume = 1.f;
  static inline bool pause = false;
  // The two buses under the master volume (0..1 where applied): sources marked as music, and
  // everything else.
  static inline float musicVolume = 1.f;
  static inline float effectsVolume = 1.f;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace wh
