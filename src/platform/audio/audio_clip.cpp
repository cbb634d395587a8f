/*
 * Turns WAV or Ogg Vorbis bytes held in memory into interleaved 16-bit samples, and resolves clip
 * names to clips. Both decoders clear the output samples first and report failure by returning
 * false with a reason in error. The Vorbis library reads through callbacks that share one Memory
 * cursor. AudioClip::Load and the JSON codec reach the decoders by way of Audio.
 */
#include "platform/audio/audio_clip.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"

namespace wh {

namespace {

// Assembles little-endian bytes one by one, so neither the host's byte order nor the pointer's
// alignment matters.
uint32_t U32(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
uint16_t U16(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return uint16_t(b[0] | b[1] << 8);
}

constexpr uint32_t kMaxRate = 384000;

}  // namespace

bool DecodeWav(std::string_view bytes, AudioClip& out, std::string& error) {
  out.samples.clear();
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    error = "not a RIFF/WAVE file";
    return false;
  }
  // The RIFF size may be off in files from careless writers; the chunks themselves must fit.
  size_t pos = 12;
  bool haveFmt = false;
  int format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  std::string_view data;
  bool haveData = false;
  // Format and data chunks may come in either order, as the data is kept as a view and converted
  // after the walk. Other chunks are skipped, and a repeated one replaces the earlier.
  while (pos + 8 <= bytes.size()) {
    std::string_view id = bytes.substr(pos, 4);
    uint64_t size = U32(bytes.data() + pos + 4);
    pos += 8;
    if (size > bytes.size() - pos) {
      error = fmt::format("chunk '{}' declares {} bytes but only {} remain (truncated?)",
                          std::string(id), size, bytes.size() - pos);
      return false;
    }
    std::string_view body = bytes.substr(pos, size_t(size));
    if (id == "fmt ") {
      if (size < 16) {
        error = fmt::format("format chunk of {} bytes is too short", size);
        return false;
      }
      format = U16(body.data());
      channels = U16(body.data() + 2);
      rate = U32(body.data() + 4);
      blockAlign = U16(body.data() + 12);
      bits = U16(body.data() + 14);
      // WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes carry the real tag.
      if (format == 0xFFFE && size >= 40) format = U16(body.data() + 24);
      haveFmt = true;
    } else if (id == "data") {
      data = body;
      haveData = true;
    }
    // An odd last chunk without its pad byte leaves pos one past the end; the loop condition then
    // stops before the remaining size is computed.
    pos += size_t(size) + (size & 1);  // chunks are padded to even sizes
  }
  if (!haveFmt) {
    error = "no format chunk";
    return false;
  }
  if (format != 1) {
    error = fmt::format("format tag {} is not PCM", format);
    return false;
  }
  if (channels != 1 && channels != 2) {
    error = fmt::format("{} channels (only mono and stereo are read)", channels);
    return false;
  }
  if (bits != 8 && bits != 16) {
    error = fmt::format("{} bits per sample (only 8 and 16 are read)", bits);
    return false;
  }
  if (rate == 0 || rate > kMaxRate) {
    error = fmt::format("sample rate {} Hz is out of range", rate);
    return false;
  }
  // Ensures samples are packed without padding, as the conversion below assumes; 16-bit stereo
  // needs a block of 4 bytes.
  if (blockAlign != channels * bits / 8) {
    error = fmt::format("block size {} does not match {} channels of {} bits", blockAlign, channels,
                        bits);
    return false;
  }
  if (!haveData) {
    error = "no data chunk";
    return false;
  }
  size_t count = data.size() / (bits / 8);
  // Drops an incomplete last frame: 10 bytes of 16-bit stereo hold 5 samples, of which 4 are kept.
  count -= count % channels;
  out.channels = channels;
  out.frequency = int(rate);
  out.samples.resize(count);
  // Eight-bit WAV samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255
  // becomes 32512.
  if (bits == 8) {
    for (size_t i = 0; i < count; ++i)
      out.samples[i] = int16_t((int(static_cast<unsigned char>(data[i])) - 128) << 8);
  } else {
    for (size_t i = 0; i < count; ++i) out.samples[i] = int16_t(U16(data.data() + 2 * i));
  }
  return true;
}

namespace {
// A read cursor over bytes owned by DecodeOgg's caller; pos stays within 0 and the size, which
// MemRead's subtraction relies on.
struct Memory {
  std::string_view bytes;
  size_t pos = 0;
};
size_t MemRead(void* dst, size_t size, size_t n, void* src) {
  auto* m = static_cast<Memory*>(src);
  size_t want = size * n, left = m->bytes.size() - m->pos;
  size_t k = std::min(want, left);
  std::memcpy(dst, m->bytes.data() + m->pos, k);
  m->pos += k;
  // Like fread, this counts whole items, and gives 0 at the end of the bytes.
  return size ? k / size : 0;
}
int MemSeek(void* src, ogg_int64_t off, int whence) {
  auto* m = static_cast<Memory*>(src);
  ogg_int64_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? ogg_int64_t(m->pos)
                                          : ogg_int64_t(m->bytes.size());
  ogg_int64_t p = base + off;
  // The end itself is a valid position; a refused seek leaves pos unchanged.
  if (p < 0 || p > ogg_int64_t(m->bytes.size())) return -1;
  m->pos = size_t(p);
  return 0;
}
long MemTell(void* src) {
  return long(static_cast<Memory*>(src)->pos);
}
}  // namespace

bool DecodeOgg(std::string_view bytes, AudioClip& out, std::string& error) {
  out.samples.clear();
  Memory mem{bytes};
  OggVorbis_File vf;
  // There is no close callback because the bytes are not the library's to release.
  ov_callbacks cb{MemRead, MemSeek, nullptr, MemTell};
  if (ov_open_callbacks(&mem, &vf, nullptr, 0, cb) != 0) {
    error = "not an Ogg Vorbis stream";
    return false;
  }
  vorbis_info* info = ov_info(&vf, -1);
  if (!info || (info->channels != 1 && info->channels != 2) || info->rate <= 0 ||
      info->rate > long(kMaxRate)) {
    error = "unsupported channel count or sample rate";
    ov_clear(&vf);
    return false;
  }
  out.channels = info->channels;
  out.frequency = int(info->rate);
  // Ten minutes is far beyond any sound of the game; a stream claiming more is refused.
  const size_t cap = size_t(600) * out.frequency * out.channels;
  char buf[8192];
  int section = 0;
  for (;;) {
    // Asks for little-endian, 16-bit, signed samples. A call may fill less than the buffer, so the
    // loop runs until 0 marks the end.
    long n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section);
    if (n == 0) break;
    if (n < 0) {
      error = "damaged Ogg Vorbis stream";
      out.samples.clear();
      ov_clear(&vf);
      return false;
    }
    size_t at = out.samples.size();
    out.samples.resize(at + size_t(n) / 2);
    std::memcpy(out.samples.data() + at, buf, size_t(n) / 2 * 2);
    // Checked after each buffer, so a stream with overlong or misleading content grows at most one
    // buffer past the cap. For 48000 Hz stereo the cap is 57600000 samples.
    if (out.samples.size() > cap) {
      error = "stream longer than ten minutes";
      out.samples.clear();
      ov_clear(&vf);
      return false;
    }
  }
  // Once the open has succeeded, each way out must call this to free the decoder's state.
  ov_clear(&vf);
  out.samples.resize(out.samples.size() - out.samples.size() % out.channels);
  return true;
}

AudioClipPtr AudioClip::Load(std::string_view nameOrPath) {
  Engine* e = Engine::current();
  // With an engine the clip comes from its shared cache; without one, each call decodes the file
  // again and no assets folder is searched.
  if (e) return e->service<Audio>().Load(nameOrPath);
  return Audio::LoadUncached(nameOrPath, {});
}

void Codec<AudioClipPtr>::Read(AudioClipPtr& v, const json& j, RefResolver&) {
  if (j.is_null()) {
    v.reset();
    return;
  }
  if (!j.is_string()) throw FieldError("expected a clip name");
  std::string name = j.get<std::string>();
  // Null and an empty name both give a null pointer, whereas a name that can't be found gives a
  // clip without samples.
  v = name.empty() ? nullptr : AudioClip::Load(name);
}

}  // namespace wh
