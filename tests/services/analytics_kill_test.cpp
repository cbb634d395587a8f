// Children logging events are killed at seeded moments; the store must come back whole.
#include "support/kill_runs.h"

namespace wh::test {
namespace {

TEST(AnalyticsKillTest, KillsAtAnyMomentLeaveEveryCommittedFrame) {
  ExpectKillsKeepEveryCommittedFrame(kill::AnalyticsTarget, 21);
}

TEST(AnalyticsKillTest, AFrameReportedBeforeItIsWrittenIsCountedLost) {
  ExpectFramesReportedEarlyCountedLost(kill::AnalyticsTarget, 23);
}

}  // namespace
}  // namespace wh::test
