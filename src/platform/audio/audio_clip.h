#pragma once
// Sound assets: decoded PCM shared by every source that plays it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/registry.h"

namespace wh {

class AudioClip {
 public:
  std::string name;  // the file's base name without extension ("door_open")
  std::string key;   // the name or path it was asked for by, which scene data writes back
  std::string path;  // where it was read from; empty for clips made in code
  int channels = 1;
  int frequency = 44100;
  std::vector<int16_t> samples;  // interleaved

  int frames() const { return channels > 0 ? int(samples.size()) / channels : 0; }
  float length() const { return frequency > 0 ? float(frames()) / float(frequency) : 0.f; }
  // A clip that failed to load is empty: length 0, plays nothing.
  bool empty() const { return samples.empty(); }

  // Through the current engine's clip cache (the same name gives the same clip).
  static std::shared_ptr<AudioClip> Load(std::string_view nameOrPath);

  // The device buffer holding the samples, made on first play; 0 without a device.
  uint32_t buffer = 0;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

// Decoders of whole files in memory. On failure they return false and say why in `error`;
// `out` keeps no samples then.
bool DecodeWav(std::string_view bytes, AudioClip& out, std::string& error);
bool DecodeOgg(std::string_view bytes, AudioClip& out, std::string& error);

// In scene data a clip is written by name (or path) and loaded when the field is read.
template <>
struct Codec<AudioClipPtr> {
  static void Read(AudioClipPtr& v, const json& j, RefResolver&);
  static json Write(const AudioClipPtr& v, RefResolver&) {
    return v ? json(v->key.empty() ? v->name : v->key) : json(nullptr);
  }
};

}  // namespace wh
