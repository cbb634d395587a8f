/*
 * Checks when the sound manager starts its timed clips and how clicks and background clips share
 * the audio output. One helper steps frames and notes the scaled time of each; the other looks up
 * the play history's frame numbers in those notes, so recording has to come before start times are
 * read.
 */
#include <algorithm>
#include <map>

#include "gameplay_fixture.h"

namespace wh::test {
namespace {

class SoundManagerTest : public GameplayTest {
 protected:
  // Starts of clips from one list in the play history, at their scaled times.
  std::vector<double> Starts(const std::vector<std::string>& clips) {
    std::vector<double> at;
    for (auto& r : audio().history())
      if (std::find(clips.begin(), clips.end(), r.clip) != clips.end())
        at.push_back(frameTimes_[r.frame]);
    return at;
  }
  void RunRecording(double until) {
    while (engine->time() < until) {
      engine->Frame();
      frameTimes_[engine->frameCount()] = engine->time();
    }
  }
  // Frame number to scaled time. A frame that was not recorded reads as 0, because operator[]
  // inserts a zero.
  std::map<long, double> frameTimes_;
  const std::vector<std::string> bg{"creak_1", "creak_2", "creak_3"};
  const std::vector<std::string> scares{"whisper_1", "whisper_2", "jumpscare"};
};

TEST_F(SoundManagerTest, GameplaySchedule) {
  Load("true", 0);
  RunRecording(200);
  auto b = Starts(bg);
  ASSERT_GE(b.size(), 5u);
  // The first start is at 15 s and the others follow 40 s apart, so 200 s of play holds five; at
  // that pace a sixth would be due at 215 s.
  const double expectBg[] = {15, 55, 95, 135, 175};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(b[i], expectBg[i], 0.05) << i;
  auto g = Starts(scares);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_NEAR(g[0], 90, 0.05);
  EXPECT_NEAR(g[1], 180, 0.05);
}

TEST_F(SoundManagerTest, MenuSceneOnlyClicksAndTheyOverlap) {
  Load("true", 0);
  sound->isGameplay = false;  // as in the main menu scene
  RunRecording(100);
  EXPECT_TRUE(Starts(bg).empty());
  EXPECT_TRUE(Starts(scares).empty());
  sound->BtnClickSound();
  sound->BtnClickSound();
  Frames(1);
  int heard = 0;
  for (auto& p : audio().playing()) heard += p.clip == "button_click";
  // Two voices at once prove the overlap: the total of starts below would be 2 even if the second
  // click had cut off the first.
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(audio().PlayedCount("button_click"), 2);
  sound->PlayRewardSound();
  EXPECT_EQ(audio().PlayedCount("reward"), 1);
}

TEST_F(SoundManagerTest, ARandomClipReplacesTheOnePlaying) {
  Load("true", 0);
  sound->PlaySound();
  sound->PlaySound();
  Frames(1);
  int onBackground = 0;
  for (auto& p : audio().playing()) onBackground += p.source == sound->bgSound.get();
  EXPECT_EQ(onBackground, 1);
  sound->bgAudioClips.clear();
  sound->PlaySound();  // an empty list plays nothing
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

}  // namespace
}  // namespace wh::test
