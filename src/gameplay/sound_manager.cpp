/*
 * Plays interface sounds on request and, when isGameplay is set, random clips from two lists on
 * two repeating timers. Each list has its own source, and the interface sounds use a third
 * reference, ref_audio. Other components reach it through the registry.
 */
#include "gameplay/sound_manager.h"

#include "gameplay/game_controller.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(SoundManager) {
  t.Field("isGameplay", &SoundManager::isGameplay)
      .Field("bgSound", &SoundManager::bgSound)
      .Field("gameplaySound", &SoundManager::gameplaySound)
      .Field("bgAudioClips", &SoundManager::bgAudioClips)
      .Field("gameplayAudioClips", &SoundManager::gameplayAudioClips)
      .Field("ref_audio", &SoundManager::ref_audio)
      .Field("ButtonSound", &SoundManager::ButtonSound)
      .Field("rewardSound", &SoundManager::rewardSound)
      .Op("PlaySound", &SoundManager::PlaySound)
      .Op("PlayGameplaySound", &SoundManager::PlayGameplaySound)
      .Op("BtnClickSound", &SoundManager::BtnClickSound)
      .Op("PlayRewardSound", &SoundManager::PlayRewardSound);
}

namespace {
// An empty list plays nothing.
void PlayRandom(const std::vector<AudioClipPtr>& clips, const Ref<AudioSource>& source) {
  if (clips.empty()) return;
  // The index must stay below the list's size, so this relies on Range leaving out its upper
  // bound. No pick is remembered, so the same clip can come twice in a row.
  source->clip = clips[Random::Range(0, static_cast<int>(clips.size()))];
  source->Play();
}
}  // namespace

void SoundManager::Awake() {
  // Needs the registry's Instance, which GameController sets in its own Awake; its early order
  // makes that come first.
  GameController::Instance->ref_SoundManager = this;
}

void SoundManager::Start() {
  GameController::Instance->ref_SoundManager = this;
  if (!isGameplay) return;
  // The first background clip comes after 15 seconds, then one every 40 (55, 95 and so on); the
  // other list plays every 90.
  InvokeRepeating("PlaySound", 15, 40);
  InvokeRepeating("PlayGameplaySound", 90, 90);
}

void SoundManager::PlaySound() {
  PlayRandom(bgAudioClips, bgSound);
}
void SoundManager::PlayGameplaySound() {
  PlayRandom(gameplayAudioClips, gameplaySound);
}
void SoundManager::BtnClickSound() {
  ref_audio->PlayOneShot(ButtonSound);
}
void SoundManager::PlayRewardSound() {
  ref_audio->PlayOneShot(rewardSound);
}

}  // namespace wh
