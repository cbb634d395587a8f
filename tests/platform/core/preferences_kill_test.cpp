// Children writing settings are killed at seeded moments; the store must come back whole.
#include "support/kill_runs.h"

namespace wh::test {
namespace {

TEST(PreferencesKillTest, KillsAtAnyMomentLeaveEveryCommittedFrame) {
  ExpectKillsKeepEveryCommittedFrame(kill::PreferencesTarget, 20);
}

TEST(PreferencesKillTest, AFrameReportedBeforeItIsWrittenIsCountedLost) {
  ExpectFramesReportedEarlyCountedLost(kill::PreferencesTarget, 22);
}

}  // namespace
}  // namespace wh::test
