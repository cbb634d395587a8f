/*
 * Builds what the audio tests share: synthetic clips, and a fixture parameterised by device that
 * resets the listener's static volume and pause before and after a test. Tests make sources
 * through the fixture, run the engine, then look up what is playing by clip name.
 */
#pragma once
// Audio tests run twice: on the OpenAL null device and with no device at all.
#include <cmath>
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "support/engine_fixture.h"

namespace wh::test {

// A clip made in code: a quiet tone of `seconds`.
inline AudioClipPtr ToneClip(const std::string& name, float seconds, int rate = 8000) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->frequency = rate;
  // Length and rate fix the sample count: 0.5 s at 8000 Hz gives 4000 samples.
  c->samples.resize(size_t(seconds * float(rate)));
  for (size_t i = 0; i < c->samples.size(); ++i)
    c->samples[i] = int16_t(8000 * std::sin(float(i) * 0.2f));
  return c;
}

enum class Device { Null, None };

class AudioTest : public EngineTest, public ::testing::WithParamInterface<Device> {
 protected:
  AudioTest() {
    AudioListener::volume = 1.f;
    AudioListener::pause = false;
    Audio::AllowDevice(GetParam() == Device::Null);
  }
  ~AudioTest() override {
    AudioListener::volume = 1.f;
    AudioListener::pause = false;
    Audio::AllowDevice(true);
  }
  Audio& audio() { return engine->service<Audio>(); }
  AudioSource* Source(const std::string& name, Vec3 at = {}) {
    GameObject* o = Make(name);
    o->transform.SetPosition(at);
    auto* s = o->AddComponent<AudioSource>();
    // Off, so that a clip starts when the test says so.
    s->playOnAwake = false;
    return s;
  }
  int Count(const std::string& clip) {
    int n = 0;
    for (auto& p : audio().playing()) n += p.clip == clip;
    return n;
  }
  const PlayingSound* Find(const std::string& clip) {
    // The result points into this member, so the next Find invalidates it; call again to see later
    // state.
    last_ = audio().playing();
    for (auto& p : last_)
      if (p.clip == clip) return &p;
    return nullptr;
  }

 private:
  std::vector<PlayingSound> last_;
};

inline std::string DeviceName(const ::testing::TestParamInfo<Device>& i) {
  return i.param == Device::Null ? "NullDevice" : "NoDevice";
}

}  // namespace wh::test
