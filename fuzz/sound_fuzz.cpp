// The sound decoders: a WAV or Ogg Vorbis file of the sounds folder (WAKEHOUSE_SOUNDS may name
// any folder). A decoded clip must be whole frames of a channel count and rate it can play; a
// refused one keeps no samples.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_target.h"
#include "platform/audio/audio_clip.h"

namespace {

void Decoded(bool ok, const wh::AudioClip& clip, const char* decoder) {
  bool sound = ok ? clip.channels >= 1 && clip.channels <= 2 && clip.frequency > 0 &&
                        clip.samples.size() % static_cast<size_t>(clip.channels) == 0
                  : clip.samples.empty();
  if (sound) return;
  std::fprintf(stderr, "%s: %s clip with %d channels at %d Hz and %zu samples\n", decoder,
               ok ? "a decoded" : "a refused", clip.channels, clip.frequency, clip.samples.size());
  std::abort();
}

}  // namespace

WH_FUZZ_TARGET(sound) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  wh::AudioClip wav, ogg;
  Decoded(wh::DecodeWav(bytes, wav, error), wav, "wav");
  Decoded(wh::DecodeOgg(bytes, ogg, error), ogg, "ogg");
  return 0;
}
