#pragma once
// A component that plays clips at its object's position.
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace wh {

// A float kept within 0..1 however it is written (`volume += 0.5f * dt` stops at 1).
class Unit {
 public:
  Unit(float v = 0) { *this = v; }
  Unit& operator=(float v) {
    v_ = v > 1.f ? 1.f : (v > 0.f ? v : 0.f);  // NaN becomes 0
    return *this;
  }
  Unit& operator+=(float d) { return *this = v_ + d; }
  Unit& operator-=(float d) { return *this = v_ - d; }
  operator float() const { return v_; }

 private:
  float v_ = 0;
};

template <>
struct Codec<Unit> {
  static void Read(Unit& v, const json& j, RefResolver& r) {
    float f = 0;
    Codec<float>::Read(f, j, r);
    v = f;
  }
  static json Write(const Unit& v, RefResolver&) { return float(v); }
};

class AudioSource : public Component {
 public:
  AudioClipPtr clip;
  Unit volume = 1.f;
  float pitch = 1.f;  // playback speed, 0.05..4
  bool loop = false;
  bool playOnAwake = true;
  Unit spatialBlend = 0.f;           // 0: heard the same everywhere, 1: fully placed in the world
  float minDistance = 1.f;           // full volume within this distance
  float maxDistance = 500.f;         // no further fall-off beyond it
  bool ignoreListenerPause = false;  // keeps playing through AudioListener::pause (menu clicks)
  bool music = false;                // on the music bus, else on the effects bus
  // How much each wall or closed door between the source and the ear takes away (0: walls are
  // not looked for). A ray from the ear decides: up to three blockers, each keeping 1 - occlusion
  // of the volume. It is cast every few frames, and on the next frame after a wall, door or
  // other static collider changed.
  Unit occlusion = 0.f;

  // Plays `clip` from the start, cutting off what this source played with Play before.
  void Play();
  // Stops everything this source plays, one-shots included.
  void Stop();
  void Pause();
  void UnPause();
  // Plays `c` once over whatever the source plays; its volume is volumeScale x volume.
  void PlayOneShot(const AudioClipPtr& c, float volumeScale = 1.f);
  void PlayOneShotNamed(std::string name);  // for event lists: the clip by name
  // Something of this source is playing (and not paused by Pause).
  bool isPlaying() const;
  bool isPaused() const { return paused_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool paused_ = false;
};

}  // namespace wh
