/*
 * Turns requests to play, stop and query into calls on the engine's Audio service, passing the
 * source itself along. Starting a sound needs the service, while stopping and querying accept that
 * none is found. Pausing makes no call: it only sets paused_, which Play, Stop and UnPause clear
 * again.
 */
#include "platform/audio/audio_source.h"

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(AudioSource) {
  t.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("spatialBlend", &AudioSource::spatialBlend)
      .Field("minDistance", &AudioSource::minDistance)
      .Field("maxDistance", &AudioSource::maxDistance)
      .Field("ignoreListenerPause", &AudioSource::ignoreListenerPause)
      .Field("music", &AudioSource::music)
      .Field("occlusion", &AudioSource::occlusion)
      .Op("Play", &AudioSource::Play)
      .Op("Stop", &AudioSource::Stop)
      .Op("Pause", &AudioSource::Pause)
      .Op("UnPause", &AudioSource::UnPause)
      .Op("PlayOneShot", &AudioSource::PlayOneShotNamed);
}

// A source on an inactive object, or a disabled one, stays silent: asking it to play does nothing.
void AudioSource::Play() {
  if (!isActiveAndEnabled()) return;
  // Clears an earlier Pause, or isPlaying would go on answering false after the restart.
  paused_ = false;
  engine().service<Audio>().Start(*this, clip, false, 1.f);
}

void AudioSource::Stop() {
  paused_ = false;
  if (auto* a = engine().findService<Audio>()) a->StopSource(*this, true);
}

void AudioSource::Pause() {
  paused_ = true;
}
void AudioSource::UnPause() {
  paused_ = false;
}

void AudioSource::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
  if (!isActiveAndEnabled()) return;
  engine().service<Audio>().Start(*this, c, true, volumeScale);
}

void AudioSource::PlayOneShotNamed(std::string name) {
  // Checked before Load too, so that a silent source does not load a clip it will not play.
  if (!isActiveAndEnabled()) return;
  PlayOneShot(engine().service<Audio>().Load(name));
}

bool AudioSource::isPlaying() const {
  if (paused_) return false;
  auto* a = engine().findService<Audio>();
  return a && a->SourcePlaying(*this);
}

void AudioSource::OnEnable() {
  // With no clip set there is nothing to start, so the service is not asked for.
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

}  // namespace wh
