// Children logging events are killed at seeded moments; the store must come back whole.
#include <filesystem>

#include "support/kill_runs.h"

namespace wh::test {
namespace {

TEST(AnalyticsKillTest, KillsAtAnyMomentLeaveEveryCommittedFrame) {
  ExpectKillsKeepEveryCommittedFrame(kill::AnalyticsTarget, 21);
}

TEST(AnalyticsKillTest, AFrameReportedBeforeItIsWrittenIsCountedLost) {
  ExpectFramesReportedEarlyCountedLost(kill::AnalyticsTarget, 23);
}

// The analytics store opens its file at the first write: a child killed before then leaves no file,
// which loses only the frames that logged something. (The seed is killtest's kill 9000 of seed 1,
// once counted as two frames lost: its frames 1 and 2 log nothing, frame 3 one event.)
TEST(AnalyticsKillTest, NoFileLosesOnlyTheFramesThatWroteSomething) {
  constexpr uint64_t kQuietStart = 4220660534691191151u;
  struct Case {
    const char* what;
    MakeKillTarget make;
    uint64_t seed;
    long reported, lost;
  };
  const Case cases[] = {
      {"killed before the store opened", kill::AnalyticsTarget, kQuietStart, -1, 0},
      {"two frames that logged nothing", kill::AnalyticsTarget, kQuietStart, 2, 0},
      {"and a third that logged an event", kill::AnalyticsTarget, kQuietStart, 3, 1},
      {"settings: every frame writes its number", kill::PreferencesTarget, kQuietStart, 2, 2},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/store");
    auto target = c.make();
    target->Reset();
    kill::Verdict v = target->Inspect(dir.path() + "/store", 0, c.seed, c.reported);
    EXPECT_TRUE(v.intact) << c.what << ": " << v.why;
    EXPECT_EQ(v.lost, c.lost) << c.what << ": " << v.why;
  }
}

}  // namespace
}  // namespace wh::test
