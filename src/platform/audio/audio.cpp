#include "platform/audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/paths.h"
#include "platform/physics/physics_world.h"

#ifndef WH_GENERATED_SOUNDS
#define WH_GENERATED_SOUNDS ""
#endif

namespace wh {

namespace fs = std::filesystem;

namespace {
bool gDeviceAllowed = true;
constexpr size_t kMaxClipBytes = size_t{256} << 20;
// Frames a voice's rays through the walls are kept while no wall, door or other solid moved.
constexpr long kWallsEvery = 4;
// Sounds that playing() lists without allocating: entries kept with room for their names.
constexpr size_t kListedAtOnce = 32;
}  // namespace

struct Audio::Voice {
  AudioClipPtr clip;
  Ref<AudioSource> source;       // empty for clips at a point
  AudioSource* owner = nullptr;  // identity of the source, compared only
  bool oneShot = false;
  bool loop = false;
  float scale = 1.f;
  Vec3 position;  // for clips at a point
  double time = 0;
  long startFrame = 0;
  ALuint al = 0;
  bool alStarted = false;
  bool alPaused = false;
  // What the walls last left of it, and when and for what that was worked out.
  mutable float walls = 1.f;
  mutable float wallsPerWall = -1.f;
  mutable long wallsFrame = 0;
  mutable unsigned long long wallsStatics = 0;
};

struct Audio::Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool sourcesExhausted = false;
  bool warnedExhausted = false;
  void Bind() const {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }
};

Audio::Audio(Engine& engine) : engine_(engine) {
  // Room for the names of what plays, so that a steady stream of sounds allocates nothing.
  history_.Prepare([](PlayRecord& r) {
    r.clip.reserve(48);
    r.object.reserve(96);
  });
  spare_.resize(kListedAtOnce);
  for (PlayingSound& p : spare_) {
    p.clip.reserve(48);
    p.object.reserve(96);
  }
  const char* env = std::getenv("WAKEHOUSE_AUDIO");
  bool allowed = gDeviceAllowed && !(env && std::string_view(env) == "off");
  if (!allowed) {
    Log::Info("audio: device disabled; sounds are tracked but not heard");
    return;
  }
  auto d = std::make_unique<Device>();
  d->device = alcOpenDevice(nullptr);
  if (d->device) d->context = alcCreateContext(d->device, nullptr);
  if (!d->context) {
    if (d->device) alcCloseDevice(d->device);
    Log::Warning("audio: no output device could be opened; sounds are tracked but not heard");
    return;
  }
  d->Bind();
  // Distance fall-off and the 2D/3D blend are worked out here, not by OpenAL.
  alDistanceModel(AL_NONE);
  const char* name = alcGetString(d->device, ALC_DEVICE_SPECIFIER);
  Log::Infof("audio: output device '{}'", name ? name : "?");
  device_ = std::move(d);
}

Audio::~Audio() {
  if (!device_) return;
  device_->Bind();
  for (auto& v : voices_) ReleaseDevice(v);
  for (auto& c : uploaded_)
    if (c->buffer) {
      ALuint b = c->buffer;
      alDeleteBuffers(1, &b);
      c->buffer = 0;
    }
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(device_->context);
  alcCloseDevice(device_->device);
}

bool Audio::deviceOpen() const {
  return device_ != nullptr;
}
void Audio::AllowDevice(bool on) {
  gDeviceAllowed = on;
}

// ---- clips ----

std::string Audio::GeneratedSoundsDir() {
  if (const char* e = std::getenv("WAKEHOUSE_SOUNDS"); e && *e) return e;
  return WH_GENERATED_SOUNDS;
}

AudioClipPtr Audio::LoadUncached(std::string_view nameOrPath, const std::string& assetsDir) {
  auto clip = std::make_shared<AudioClip>();
  clip->key = std::string(nameOrPath);
  fs::path asked(clip->key);
  clip->name = asked.stem().string();
  std::vector<std::string> dirs;
  if (!assetsDir.empty()) dirs.push_back(assetsDir + "/sounds");
  if (std::string gen = GeneratedSoundsDir(); !gen.empty()) dirs.push_back(gen);
  std::vector<fs::path> tries;
  if (asked.has_extension() || clip->key.find('/') != std::string::npos) tries.push_back(asked);
  if (clip->key.find('/') == std::string::npos)
    for (const std::string& dir : dirs) {
      if (asked.has_extension())
        tries.push_back(fs::path(dir) / clip->key);
      else
        for (const char* ext : {".wav", ".ogg"}) tries.push_back(fs::path(dir) / (clip->key + ext));
    }
  std::error_code ec;
  auto found = std::find_if(tries.begin(), tries.end(),
                            [&](const fs::path& p) { return fs::is_regular_file(p, ec); });
  if (found == tries.end()) {
    Log::Errorf("audio: clip '{}' not found (looked in {}/sounds and {})", clip->key, assetsDir,
                GeneratedSoundsDir());
    return clip;
  }
  clip->path = found->string();
  std::string error;
  std::optional<std::string> read = ReadFile(clip->path, kMaxClipBytes, &error);
  bool ok = read.has_value();
  if (ok) {
    const std::string& bytes = *read;
    bool ogg = found->extension() == ".ogg" || bytes.compare(0, 4, "OggS") == 0;
    ok = ogg ? DecodeOgg(bytes, *clip, error) : DecodeWav(bytes, *clip, error);
  }
  if (!ok) {
    clip->samples.clear();
    Log::Errorf("audio: clip '{}' ({}): {}; it stays silent", clip->key, clip->path, error);
  }
  return clip;
}

AudioClipPtr Audio::Load(std::string_view nameOrPath) {
  auto it = cache_.find(nameOrPath);
  if (it != cache_.end()) return it->second;
  AudioClipPtr clip = LoadUncached(nameOrPath, engine_.options().assetsDir);
  cache_.emplace(std::string(nameOrPath), clip);
  return clip;
}

// ---- starting and stopping ----

void Audio::PlayClipAtPoint(const AudioClipPtr& clip, Vec3 position, float volume) {
  Engine* e = Engine::current();
  if (!e || !clip) return;
  Audio& a = e->service<Audio>();
  Voice v;
  v.clip = clip;
  v.oneShot = true;
  v.scale = Clamp01(volume);
  v.position = position;
  a.StartVoice(std::move(v));
}

void Audio::Start(AudioSource& src, const AudioClipPtr& clip, bool oneShot, float scale) {
  if (!clip) return;
  if (!oneShot) StopSource(src, false);
  Voice v;
  v.clip = clip;
  v.source = &src;
  v.owner = &src;
  v.oneShot = oneShot;
  v.loop = !oneShot && src.loop;
  v.scale = Clamp01(scale);
  v.position = src.transform().position();
  StartVoice(std::move(v));
}

// The path of the voice's object into storage already there, name by name: a sound starting
// builds no string.
void Audio::WritePath(const Voice& v, std::string& out) {
  out.clear();
  if (v.source) fmt::format_to(std::back_inserter(out), "{}", LogPath{v.source->gameObject()});
}

void Audio::StartVoice(Voice v) {
  v.startFrame = engine_.frameCount();
  PlayRecord& r = history_.Next();  // assigned in place: a steady stream allocates nothing
  r.clip.assign(v.clip->name);
  WritePath(v, r.object);
  r.oneShot = v.oneShot;
  r.position = v.position;
  r.frame = v.startFrame;
  // An empty clip is recorded as asked for but has nothing to play.
  if (v.clip->empty()) return;
  voices_.push_back(std::move(v));
}

void Audio::StopSource(const AudioSource& src, bool oneShotsToo) {
  for (auto& v : voices_)
    if (v.owner == &src && (oneShotsToo || !v.oneShot)) {
      ReleaseDevice(v);
      v.clip.reset();
    }
  std::erase_if(voices_, [](const Voice& v) { return !v.clip; });
}

bool Audio::SourcePlaying(const AudioSource& src) const {
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const Voice& v) { return v.owner == &src; });
}

void Audio::AddListener(AudioListener* l) {
  listeners_.emplace_back(l);
}
void Audio::RemoveListener(AudioListener* l) {
  std::erase_if(listeners_, [&](const Ref<AudioListener>& r) { return !r || r.get() == l; });
}

// ---- per frame ----

void Audio::Ear(Vec3& pos, Quat& rot) const {
  pos = Vec3::zero();
  rot = Quat::identity();
  for (auto& l : listeners_)
    if (l && l->isActiveAndEnabled()) {
      pos = l->transform().position();
      rot = l->transform().rotation();
      return;
    }
}

bool Audio::HeldByPause(const Voice& v) const {
  AudioSource* s = v.source.get();
  if (s && s->isPaused()) return true;
  return AudioListener::pause && !(s && s->ignoreListenerPause);
}

float Audio::EffectiveVolume(const Voice& v, Vec3 earPos) const {
  AudioSource* s = v.source.get();
  float vol = v.scale * Clamp01(AudioListener::volume);
  float blend = 1.f, minD = 1.f, maxD = 500.f;
  Vec3 pos = v.position;
  bool music = s && s->music;
  vol *= Clamp01(music ? AudioListener::musicVolume : AudioListener::effectsVolume);
  if (s) {
    vol *= s->volume;
    blend = s->spatialBlend;
    minD = s->minDistance;
    maxD = s->maxDistance;
    pos = s->transform().position();
  }
  if (blend > 0.f) {
    // Inverse-distance fall-off between the two distances, as real rooms roughly do.
    minD = std::max(minD, 0.01f);
    maxD = std::max(maxD, minD);
    float d = std::clamp(Distance(pos, earPos), minD, maxD);
    float att = std::isfinite(d) ? minD / d : 0.f;
    if (s && s->occlusion > 0.f) att *= Walls(v, pos, earPos, s->occlusion);
    vol *= (1.f - blend) + blend * att;
  }
  return Clamp01(vol);
}

// The rays through the house are what a voice costs most. A voice's are cast again every few
// frames as the ear, the source, characters and loose things move, and at once when a wall, a
// door or other static collider changed, so a door shutting is heard on the next frame.
float Audio::Walls(const Voice& v, Vec3 source, Vec3 ear, float perWall) const {
  PhysicsWorld* world = engine_.findService<PhysicsWorld>();
  if (!world) return Occlusion(source, ear, perWall);
  world->SyncTransforms();
  long frame = engine_.frameCount();
  unsigned long long statics = world->staticVersion();
  if (v.wallsPerWall != perWall || v.wallsStatics != statics ||
      frame - v.wallsFrame >= kWallsEvery || frame < v.wallsFrame) {
    v.walls = Occlusion(source, ear, perWall);
    v.wallsPerWall = perWall;
    v.wallsStatics = statics;
    v.wallsFrame = frame;
  }
  return v.walls;
}

// What walls leave of a sound: a ray from the ear towards the source, stopping short of it (the
// floor it stands on is no wall), counts the static things in the way, up to three.
float Audio::Occlusion(Vec3 source, Vec3 ear, float perWall) const {
  PhysicsWorld* world = engine_.findService<PhysicsWorld>();
  Vec3 d = source - ear;
  float len = d.magnitude();
  if (!world || !std::isfinite(len) || len < 0.5f) return 1.f;
  int walls = world->CountCrossings(ear, d * (1.f / len), len - 0.3f,
                                    LayerMask::DefaultRaycastLayers(), QueryTriggers::Ignore);
  float keep = 1.f;
  for (int i = 0; i < std::min(walls, 3); ++i) keep *= 1.f - perWall;
  return keep;
}

void Audio::OnEndOfFrame() {
  double dt = engine_.unscaledDeltaTime();
  long frame = engine_.frameCount();
  Vec3 earPos;
  Quat earRot;
  Ear(earPos, earRot);
  if (device_) device_->Bind();
  for (auto& v : voices_) {
    // A source destroyed without being disabled first still ends its voices.
    if (v.owner && !v.source) {
      ReleaseDevice(v);
      v.clip.reset();
      continue;
    }
    if (AudioSource* s = v.source.get()) v.position = s->transform().position();
    bool held = HeldByPause(v);
    if (!held && v.startFrame < frame) {
      float pitch = v.source ? std::clamp(v.source->pitch, 0.05f, 4.f) : 1.f;
      v.time += dt * pitch;
      double len = v.clip->length();
      if (v.time >= len) {
        if (v.loop && len > 0) {
          v.time = std::fmod(v.time, len);
        } else {
          ReleaseDevice(v);
          v.clip.reset();
          continue;
        }
      }
    }
    if (device_) SyncDevice(v, earPos, earRot, held);
  }
  std::erase_if(voices_, [](const Voice& v) { return !v.clip; });
}

void Audio::SyncDevice(Voice& v, Vec3 earPos, Quat earRot, bool held) {
  if (!v.al) {
    if (device_->sourcesExhausted) return;
    AudioClip& c = *v.clip;
    if (!c.buffer) {
      alGetError();
      ALuint b = 0;
      alGenBuffers(1, &b);
      alBufferData(b, c.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, c.samples.data(),
                   ALsizei(c.samples.size() * sizeof(int16_t)), c.frequency);
      if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b);
        Log::Errorf("audio: clip '{}' could not be handed to the device", c.name);
        c.samples.clear();  // silent from now on, instead of failing every frame
        return;
      }
      c.buffer = b;
      uploaded_.push_back(v.clip);
    }
    alGetError();
    alGenSources(1, &v.al);
    if (alGetError() != AL_NO_ERROR) {
      v.al = 0;
      device_->sourcesExhausted = true;
      if (!device_->warnedExhausted)
        Log::Warning("audio: the device has no more voices; further sounds are tracked only");
      device_->warnedExhausted = true;
      return;
    }
    alSourcei(v.al, AL_BUFFER, ALint(c.buffer));
    alSourcei(v.al, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(v.al, AL_SEC_OFFSET, float(v.time));
  }
  AudioSource* s = v.source.get();
  float blend = s ? float(s->spatialBlend) : 1.f;
  // Ear space, turned into OpenAL's right-handed frame (-Z ahead). Only the direction matters
  // for panning: the fall-off is in the gain.
  Vec3 rel = earRot.inverse() * (v.position - earPos);
  float len = rel.magnitude();
  Vec3 dir = len > 1e-4f ? rel / len * blend : Vec3::zero();
  alSource3f(v.al, AL_POSITION, dir.x, dir.y, -dir.z);
  alSourcef(v.al, AL_GAIN, EffectiveVolume(v, earPos));
  alSourcef(v.al, AL_PITCH, s ? std::clamp(s->pitch, 0.05f, 4.f) : 1.f);
  alSourcei(v.al, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
  if (held && v.alStarted && !v.alPaused) {
    alSourcePause(v.al);
    v.alPaused = true;
  } else if (!held && (!v.alStarted || v.alPaused)) {
    alSourcePlay(v.al);
    v.alStarted = true;
    v.alPaused = false;
  }
}

void Audio::ReleaseDevice(Voice& v) {
  if (!v.al || !device_) return;
  device_->Bind();
  alSourceStop(v.al);
  alDeleteSources(1, &v.al);
  v.al = 0;
  device_->sourcesExhausted = false;
}

// ---- what plays ----

void Audio::Describe(const Voice& v, Vec3 earPos, PlayingSound& p) const {
  p.clip.assign(v.clip->name);  // into the storage already there
  p.source = v.source.get();
  WritePath(v, p.object);
  p.oneShot = v.oneShot;
  p.loop = v.loop;
  p.position = v.source ? v.source->transform().position() : v.position;
  p.volume = EffectiveVolume(v, earPos);
  p.paused = HeldByPause(v);
  p.time = float(v.time);
}

std::vector<PlayingSound> Audio::playing() const {
  std::vector<PlayingSound> out;
  playing(out);
  return out;
}

void Audio::playing(std::vector<PlayingSound>& out) const {
  Vec3 earPos;
  Quat earRot;
  Ear(earPos, earRot);
  if (out.capacity() < kListedAtOnce) out.reserve(kListedAtOnce);
  size_t n = 0;
  for (auto& v : voices_) {
    if (!v.clip || (v.owner && !v.source)) continue;
    if (n == out.size()) {
      // Entries dropped on an earlier call come back with their strings' storage.
      if (spare_.empty()) {
        out.emplace_back();
      } else {
        out.push_back(std::move(spare_.back()));
        spare_.pop_back();
      }
    }
    Describe(v, earPos, out[n++]);
  }
  while (out.size() > n) {
    spare_.push_back(std::move(out.back()));
    out.pop_back();
  }
}

bool Audio::IsPlaying(std::string_view clip) const {
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) {
    return v.clip && v.clip->name == clip && (!v.owner || v.source);
  });
}

int Audio::PlayedCount(std::string_view clip) const {
  return int(std::count_if(history_.begin(), history_.end(),
                           [&](const PlayRecord& r) { return r.clip == clip; }));
}

}  // namespace wh
