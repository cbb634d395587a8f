#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio_fixture.h"

namespace wh::test {
namespace {

struct Expect {
  const char* name;
  float minSeconds, maxSeconds;
};

// Every sound the generator makes, with the length it should roughly have.
const Expect kSounds[] = {
    {"footstep_1", 0.15f, 0.8f},
    {"footstep_2", 0.15f, 0.8f},
    {"footstep_3", 0.15f, 0.8f},
    {"footstep_4", 0.15f, 0.8f},
    {"enemy_step_1", 0.25f, 1.f},
    {"enemy_step_2", 0.25f, 1.f},
    {"enemy_step_3", 0.25f, 1.f},
    {"enemy_step_4", 0.25f, 1.f},
    {"door_open", 1.f, 3.f},
    {"door_close", 0.5f, 2.f},
    {"door_rattle", 0.5f, 2.f},
    {"unlock", 0.5f, 1.5f},
    {"pickup", 0.2f, 1.f},
    {"impact", 0.4f, 2.f},
    {"button_click", 0.02f, 0.2f},
    {"reward", 0.8f, 3.f},
    {"typing", 0.01f, 0.1f},
    {"danger_loop", 7.9f, 8.1f},
    {"hit", 0.2f, 1.5f},
    {"death_cry", 1.f, 3.f},
    {"leg_break", 0.2f, 1.5f},
    {"jumpscare", 1.f, 4.f},
    {"hide_rustle", 0.5f, 2.f},
    {"creak_1", 1.f, 4.f},
    {"creak_2", 0.8f, 4.f},
    {"creak_3", 1.5f, 5.f},
    {"whisper_1", 0.8f, 5.f},
    {"whisper_2", 0.8f, 5.f},
    {"whisper_3", 0.8f, 6.f},
    {"footstep_tiles_1", 0.1f, 0.8f},
    {"footstep_carpet_1", 0.1f, 0.8f},
    {"footstep_stone_1", 0.15f, 1.2f},
    {"footstep_outside_1", 0.1f, 0.8f},
    {"enemy_step_tiles_1", 0.25f, 1.f},
    {"enemy_step_carpet_1", 0.25f, 1.f},
    {"enemy_step_stone_1", 0.25f, 1.4f},
    {"enemy_step_outside_1", 0.25f, 1.f},
    {"amb_clock", 1.99f, 2.01f},
    {"amb_drip", 3.59f, 3.61f},
    {"amb_wind", 7.99f, 8.01f},
    {"amb_hum", 3.99f, 4.01f},
};

// The sounds that loop: their end must run on into their start.
const char* const kLoops[] = {"danger_loop", "amb_clock", "amb_drip", "amb_wind", "amb_hum"};
bool IsLoop(const std::string& name) {
  return std::find(std::begin(kLoops), std::end(kLoops), name) != std::end(kLoops);
}

class GeneratedSounds : public EngineTest {};

TEST_F(GeneratedSounds, EveryOneLoadsWithAPlausibleLengthAndLevel) {
  Audio& audio = engine->service<Audio>();
  for (const Expect& e : kSounds) {
    AudioClipPtr c = audio.Load(e.name);
    ASSERT_FALSE(c->empty()) << e.name;
    EXPECT_EQ(c->channels, 1) << e.name;
    EXPECT_EQ(c->frequency, 44100) << e.name;
    EXPECT_GE(c->length(), e.minSeconds) << e.name;
    EXPECT_LE(c->length(), e.maxSeconds) << e.name;
    int peak = 0;
    double sum = 0;
    for (int16_t s : c->samples) {
      peak = std::max(peak, std::abs(int(s)));
      sum += double(s) * s;
    }
    double rms = std::sqrt(sum / double(c->samples.size()));
    // Audible (peak above -20 dBFS, with substance) and never clipped flat at full scale.
    EXPECT_GT(peak, 3276) << e.name;
    EXPECT_LT(peak, 32767) << e.name;
    EXPECT_GT(rms, 100) << e.name;
    // No click at the start or the end (the loop is checked by its seam below).
    if (!IsLoop(e.name)) {
      EXPECT_LT(std::abs(c->samples.front()), 1000) << e.name;
      EXPECT_LT(std::abs(c->samples.back()), 1000) << e.name;
    }
  }
  EXPECT_EQ(Errors(), 0);
}

TEST_F(GeneratedSounds, LoopsJoinWithoutAJump) {
  for (const char* name : kLoops) {
    SCOPED_TRACE(name);
    AudioClipPtr c = engine->service<Audio>().Load(name);
    ASSERT_FALSE(c->empty());
    // Carried on from its last two samples, the wave should land on its first one about as well
    // as it does anywhere inside the loop.
    std::vector<int> s(c->samples.begin(), c->samples.end());
    size_t n = s.size();
    int worst = 0;
    for (size_t i = 2; i < n; ++i)
      worst = std::max(worst, std::abs(s[i] - (2 * s[i - 1] - s[i - 2])));
    EXPECT_LE(std::abs(s[0] - (2 * s[n - 1] - s[n - 2])), worst);
    EXPECT_LE(std::abs(s[1] - (2 * s[0] - s[n - 1])), worst);
  }
}

TEST_F(GeneratedSounds, StepVariantsDiffer) {
  Audio& audio = engine->service<Audio>();
  EXPECT_NE(audio.Load("footstep_1")->samples, audio.Load("footstep_2")->samples);
  EXPECT_NE(audio.Load("enemy_step_1")->samples, audio.Load("enemy_step_3")->samples);
}

// Each floor must be told apart by ear: carpet duller than bare boards, tiles and gravel
// brighter, the stone cellar ringing longest; for her heavy steps as for the player's.
TEST_F(GeneratedSounds, EachFloorSoundsOfItself) {
  Audio& audio = engine->service<Audio>();
  // Brightness: the energy of the sample-to-sample change against the energy of the sound.
  auto bright = [&](const std::string& name) {
    AudioClipPtr c = audio.Load(name);
    double e = 0, d = 0;
    for (size_t i = 1; i < c->samples.size(); ++i) {
      double a = c->samples[i], b = c->samples[i - 1];
      e += a * a;
      d += (a - b) * (a - b);
    }
    return e > 0 ? std::sqrt(d / e) : 0.0;
  };
  auto seconds = [&](const std::string& name) { return audio.Load(name)->length(); };
  for (std::string who : {"footstep_", "enemy_step_"}) {
    SCOPED_TRACE(who);
    for (const char* i : {"2", "3", "4"}) {
      double boards = bright(who + i);
      EXPECT_LT(bright(who + "carpet_" + i), boards * 0.7);
      EXPECT_GT(bright(who + "tiles_" + i), boards * 2);
      EXPECT_GT(bright(who + "outside_" + i), boards * 2);
      EXPECT_GT(seconds(who + "stone_" + i), seconds(who + i) * 1.3);
      EXPECT_GT(seconds(who + "stone_" + i), seconds(who + "carpet_" + i) * 1.3);
    }
  }
}

}  // namespace
}  // namespace wh::test
