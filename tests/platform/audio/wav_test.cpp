/*
 * Checks sound loading at two levels. The first tests build WAV bytes in memory, whole or damaged,
 * and hand them straight to the decoders, looking at the samples or the reason for refusal. The
 * later ones write files into a temporary assets folder and load them by name through a fresh
 * engine, checking error lines, caching and which folder wins.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <random>
#include "audio_fixture.h"

namespace wh::test {
namespace {

// A WAV file built field by field, so that each test can break one of them.
struct Wav {
  uint16_t format = 1, channels = 1, bits = 16, blockAlign = 0;
  uint32_t rate = 22050;
  // Both the size written in the chunk header and, below 64, the number of format bytes that
  // follow it.
  uint32_t fmtSize = 16;
  std::string data = std::string(200, '\x10');
  int64_t dataSize = -1;  // declared size; -1: the real one
  bool withFmt = true, withData = true;
  std::string extraChunk;  // inserted before the format chunk

  // Joins the chunks in file order: the optional extra one, format, data. The RIFF size is taken
  // from the finished body, so it stays right whichever field a test breaks.
  std::string Bytes() const {
    std::string body = "WAVE" + extraChunk;
    if (withFmt) {
      body += "fmt " + U32(fmtSize);
      // A blockAlign of 0 means the matching value is worked out: 1 channel of 16 bits gives 2
      // bytes, 2 channels give 4.
      std::string f = U16(format) + U16(channels) + U32(rate) + U32(rate * channels * bits / 8) +
                      U16(blockAlign ? blockAlign : uint16_t(channels * bits / 8)) + U16(bits);
      // A size of 8 really cuts the fields short, while 0xFFFFFFF0 is only declared: 16 bytes are
      // written, not four gigabytes.
      f.resize(fmtSize < 64 ? fmtSize : 16, '\0');
      body += f;
    }
    if (withData) body += "data" + U32(uint32_t(dataSize < 0 ? data.size() : dataSize)) + data;
    return "RIFF" + U32(uint32_t(body.size())) + body;
  }
  static std::string U32(uint32_t v) {
    // Lowest byte first, as RIFF stores numbers, whatever the byte order of the machine.
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  }
  static std::string U16(uint16_t v) { return {char(v), char(v >> 8)}; }
};

TEST(WavDecode, ReadsPcmMonoAndStereo) {
  Wav w;
  // 0x7FFF and 0x8000 are the two ends of the signed 16-bit range, so a sign mistake would show.
  w.data = Wav::U16(0x7FFF) + Wav::U16(0x8000) + Wav::U16(1) + Wav::U16(2);
  AudioClip c;
  std::string err;
  ASSERT_TRUE(DecodeWav(w.Bytes(), c, err)) << err;
  EXPECT_EQ(c.channels, 1);
  EXPECT_EQ(c.frequency, 22050);
  EXPECT_EQ(c.samples, (std::vector<int16_t>{32767, -32768, 1, 2}));

  // The same four samples now make two frames, so the length halves: it counts frames, not
  // samples.
  w.channels = 2;
  ASSERT_TRUE(DecodeWav(w.Bytes(), c, err)) << err;
  EXPECT_EQ(c.frames(), 2);
  EXPECT_FLOAT_EQ(c.length(), 2.f / 22050.f);

  // 8-bit samples are unsigned around 128; an odd-sized chunk before "fmt " is padded.
  Wav e;
  e.bits = 8;
  // The explicit length keeps the zero byte, which would otherwise end the string. Less 128 and
  // times 256, the bytes become 0, 32512 and -32768.
  e.data = std::string("\x80\xFF\x00", 3);
  // The chunk declares 3 bytes but takes 4; a reader that skipped only 3 would look for "fmt " one
  // byte early.
  e.extraChunk = "LIST" + Wav::U32(3) + "abc" + std::string(1, '\0');
  ASSERT_TRUE(DecodeWav(e.Bytes(), c, err)) << err;
  EXPECT_EQ(c.samples, (std::vector<int16_t>{0, 127 << 8, -32768}));
}

// Each case damages one field of an otherwise good file, so the refusal can be tied to that field.
// The reason need only appear somewhere in the error text, and the clip must stay empty.
TEST(WavDecode, DamagedHeadersAreRefusedWithAReason) {
  struct Case {
    const char* what;
    std::function<void(Wav&)> damage;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"zero channels", [](Wav& w) { w.channels = 0; }, "0 channels"},
      {"six channels", [](Wav& w) { w.channels = 6; }, "6 channels"},
      {"24-bit", [](Wav& w) { w.bits = 24; }, "24 bits"},
      {"float", [](Wav& w) { w.format = 3; }, "not PCM"},
      {"zero rate", [](Wav& w) { w.rate = 0; }, "sample rate"},
      {"absurd rate", [](Wav& w) { w.rate = 0xFFFFFFFF; }, "sample rate"},
      {"block size", [](Wav& w) { w.blockAlign = 7; }, "block size"},
      {"short format chunk", [](Wav& w) { w.fmtSize = 8; }, "too short"},
      {"huge format chunk", [](Wav& w) { w.fmtSize = 0xFFFFFFF0; }, "declares"},
      {"huge data chunk", [](Wav& w) { w.dataSize = 0xFFFFFFF0; }, "truncated"},
      {"data longer than the file", [](Wav& w) { w.dataSize = 1000; }, "truncated"},
      {"no format", [](Wav& w) { w.withFmt = false; }, "no format"},
      {"no data", [](Wav& w) { w.withData = false; }, "no data"},
  };
  for (auto& c : cases) {
    Wav w;
    c.damage(w);
    AudioClip clip;
    std::string err;
    EXPECT_FALSE(DecodeWav(w.Bytes(), clip, err)) << c.what;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
    EXPECT_TRUE(clip.empty()) << c.what;
  }
  AudioClip clip;
  std::string err;
  // The length of 12 keeps the zero bytes, so the header is complete and only its form type is
  // wrong.
  for (std::string junk : {std::string(), std::string("RIFF"), std::string("RIFF\0\0\0\0WAVX", 12),
                           std::string(64, '\xFF')})
    EXPECT_FALSE(DecodeWav(junk, clip, err));
  EXPECT_FALSE(DecodeOgg("OggS and then nothing sensible", clip, err));
  EXPECT_FALSE(DecodeOgg("", clip, err));
}

// Every cut and many random bit flips of a good file: decoding fails cleanly or succeeds with
// samples that fit in the input, never reads past it (the sanitizer build watches).
TEST(WavDecode, SurvivesTruncationAndCorruption) {
  Wav w;
  w.channels = 2;
  w.data = std::string(64, '\x22');
  std::string good = w.Bytes();
  AudioClip c;
  std::string err;
  for (size_t cut = 0; cut < good.size(); ++cut) {
    bool ok = DecodeWav(good.substr(0, cut), c, err);
    if (ok) {
      // A 16-bit sample takes two bytes, so more samples than this could not have come from the
      // input.
      EXPECT_LE(c.samples.size() * 2, cut);
    }
  }
  // A fixed seed repeats the same flips on every run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    std::string bad = good;
    // Three single-bit flips, which may land in the same byte.
    for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] ^= char(1 << (rng() % 8));
    if (DecodeWav(bad, c, err)) {
      EXPECT_LE(c.samples.size() * 2, bad.size());
    }
  }
}

// Replaces the fixture's engine with one whose assets folder lies in the test's own data
// directory, with no audio device, so tests can put sound files there before loading them.
class ClipFiles : public EngineTest {
 protected:
  ClipFiles() {
    Audio::AllowDevice(false);
    std::filesystem::create_directories(data.path() + "/assets/sounds");
    EngineOptions o;
    o.assetsDir = data.path() + "/assets";
    engine.reset();  // first, so that the new engine becomes the current one
    engine = std::make_unique<Engine>(o);
  }
  // The permission is static and would otherwise carry over into later tests.
  ~ClipFiles() override { Audio::AllowDevice(true); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(data.path() + "/assets/sounds/" + name, std::ios::binary) << bytes;
  }
};

TEST_F(ClipFiles, BrokenOrMissingFileIsOneErrorAndASilentClip) {
  std::string good = Wav().Bytes();
  // The whole file is 244 bytes, 44 of them headers, so the data chunk still declares 200 bytes
  // but only 150 remain.
  Write("truncated.wav", good.substr(0, good.size() - 50));
  Write("garbage.wav", "this is not a sound");
  for (std::string name : {"truncated", "garbage", "missing", "garbage.ogg"}) {
    // Cleared for each name, so that the count of one error below belongs to this clip alone.
    log->lines.clear();
    AudioClipPtr c = AudioClip::Load(name);
    AudioClip::Load(name);  // cached: no second line
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->empty()) << name;
    EXPECT_EQ(c->length(), 0.f);
    EXPECT_EQ(Errors(), 1) << name << ": " << (log->lines.empty() ? "" : log->lines[0].text);
    EXPECT_TRUE(log->Contains(name)) << name;

    // Playing it is recorded and harmless, and nothing is heard.
    GameObject* o = Make("S");
    auto* s = o->AddComponent<AudioSource>();
    s->clip = c;
    s->Play();
    s->PlayOneShot(c);
    Audio::PlayClipAtPoint(c, {});
    Frames(2);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(engine->service<Audio>().playing().empty());
    // Still the one from loading: playing an empty clip adds no error.
    EXPECT_EQ(Errors(), 1);
  }
}

TEST_F(ClipFiles, AssetsFolderComesBeforeGeneratedSounds) {
  Wav w;
  // A rate unlike the helper's default shows that the clip came from this file.
  w.rate = 11025;
  Write("button_click.wav", w.Bytes());
  AudioClipPtr mine = AudioClip::Load("button_click");
  EXPECT_EQ(mine->frequency, 11025);
  EXPECT_EQ(mine->path, data.path() + "/assets/sounds/button_click.wav");
  // No such file was written to the assets folder, so the lookup falls through to the generated
  // sounds.
  AudioClipPtr generated = AudioClip::Load("door_open");
  EXPECT_FALSE(generated->empty());
  EXPECT_EQ(generated->path, Audio::GeneratedSoundsDir() + "/door_open.wav");
  // A path is read as it is.
  EXPECT_EQ(AudioClip::Load(mine->path)->frequency, 11025);
  EXPECT_EQ(Errors(), 0);
}

}  // namespace
}  // namespace wh::test
