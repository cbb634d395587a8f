#pragma once
// Interface sounds (button click, reward jingle) and, in the gameplay scene, the random
// background scares on a fixed schedule.
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"

namespace wh {

class SoundManager : public Component {
 public:
  bool isGameplay = false;
  Ref<AudioSource> bgSound;
  Ref<AudioSource> gameplaySound;
  std::vector<AudioClipPtr> bgAudioClips;
  std::vector<AudioClipPtr> gameplayAudioClips;
  Ref<AudioSource> ref_audio;
  AudioClipPtr ButtonSound;
  AudioClipPtr rewardSound;

  // Registers at creation, so the gameplay controller finds it whatever the start order.
  void Awake() override;
  void Start() override;
  void PlaySound();
  void PlayGameplaySound();
  void BtnClickSound();
  void PlayRewardSound();
};

}  // namespace wh
