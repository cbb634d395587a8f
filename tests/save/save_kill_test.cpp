// Children writing saves are killed at seeded moments; save.xml must be a whole document after
// each kill, the last one finished or the one being written.
#include "support/kill_runs.h"

namespace wh::test {
namespace {

TEST(SaveKillTest, KillsAtAnyMomentLeaveEveryCommittedFrame) {
  ExpectKillsKeepEveryCommittedFrame(kill::SaveTarget, 30);
}

TEST(SaveKillTest, AFrameReportedBeforeItIsWrittenIsCountedLost) {
  ExpectFramesReportedEarlyCountedLost(kill::SaveTarget, 32);
}

}  // namespace
}  // namespace wh::test
