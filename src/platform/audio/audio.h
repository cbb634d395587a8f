#pragma once
// The audio service: plays clips through OpenAL and keeps its own account of every voice, so that
// what plays is the same, and observable, with a device, with the null device and with none.
//
// Clips are looked up by name in <assets>/sounds/, then in the generated sounds folder
// ($WAKEHOUSE_SOUNDS, else the build tree's generated/sounds), as NAME.wav or NAME.ogg; a name
// with a slash or an extension is also tried as a path. A clip that cannot be read logs one
// error line and comes back empty (length 0), which plays nothing.
//
// Voices advance by the frame's unscaled time at the end of each frame (a game paused with time
// scale 0 still hears its sounds; AudioListener::pause holds them). A voice started during a
// frame first advances in the next one.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/engine.h"
#include "platform/core/ring_buffer.h"

namespace wh {

class AudioSource;
class AudioListener;

// One sound being heard, as tests and diagnostics see it.
struct PlayingSound {
  std::string clip;
  const AudioSource* source = nullptr;  // null for clips played at a point
  std::string object;                   // path of the source's object; empty for those at a point
  bool oneShot = false;                 // PlayOneShot or PlayClipAtPoint
  bool loop = false;
  Vec3 position;
  float volume = 0;  // what reaches the ear: clip scale x source volume x master x bus x distance
                     // x walls
  bool paused = false;
  float time = 0;  // seconds into the clip
};

// A start of a sound, kept in a short history so that tests can ask what was played even when
// it has already ended.
struct PlayRecord {
  std::string clip;
  std::string object;
  bool oneShot = false;
  Vec3 position;
  long frame = 0;
};

class Audio : public EngineService {
 public:
  explicit Audio(Engine& engine);
  ~Audio() override;
  int order() const override { return 1000; }  // after the animation of the frame
  void OnEndOfFrame() override;

  // The clip by name or path, shared through the cache.
  AudioClipPtr Load(std::string_view nameOrPath);
  static AudioClipPtr LoadUncached(std::string_view nameOrPath, const std::string& assetsDir);
  // Where generated sounds are looked up.
  static std::string GeneratedSoundsDir();

  // A one-shot at a world position, fully spatial, in the current engine.
  static void PlayClipAtPoint(const AudioClipPtr& clip, Vec3 position, float volume = 1.f);

  std::vector<PlayingSound> playing() const;
  // The same into `out`, reusing its elements: nothing allocated once it has held as many.
  void playing(std::vector<PlayingSound>& out) const;
  bool IsPlaying(std::string_view clip) const;
  const RingBuffer<PlayRecord>& history() const { return history_; }
  int PlayedCount(std::string_view clip) const;
  void ClearHistory() { history_.clear(); }

  // True when an OpenAL device and context are open (the null backend counts).
  bool deviceOpen() const;
  // Off: engines created afterwards open no device at all (also $WAKEHOUSE_AUDIO=off).
  static void AllowDevice(bool on);

  // ---- used by AudioSource and AudioListener ----
  void Start(AudioSource& src, const AudioClipPtr& clip, bool oneShot, float scale);
  void StopSource(const AudioSource& src, bool oneShotsToo);
  bool SourcePlaying(const AudioSource& src) const;
  void AddListener(AudioListener* l);
  void RemoveListener(AudioListener* l);

 private:
  struct Voice;
  struct Device;
  static void WritePath(const Voice& v, std::string& out);
  void StartVoice(Voice v);
  float EffectiveVolume(const Voice& v, Vec3 earPos) const;
  float Walls(const Voice& v, Vec3 source, Vec3 ear, float perWall) const;
  float Occlusion(Vec3 source, Vec3 ear, float perWall) const;
  void SyncDevice(Voice& v, Vec3 earPos, Quat earRot, bool heldByPause);
  void ReleaseDevice(Voice& v);
  bool HeldByPause(const Voice& v) const;
  void Describe(const Voice& v, Vec3 earPos, PlayingSound& into) const;
  void Ear(Vec3& pos, Quat& rot) const;

  Engine& engine_;
  std::unique_ptr<Device> device_;
  std::map<std::string, AudioClipPtr, std::less<>> cache_;
  std::vector<AudioClipPtr> uploaded_;  // clips holding a device buffer
  std::vector<Voice> voices_;
  mutable std::vector<PlayingSound> spare_;  // see playing(): kept so that a list refills in place
  std::vector<Ref<AudioListener>> listeners_;
  RingBuffer<PlayRecord> history_{256};  // the last starts
};

}  // namespace wh
