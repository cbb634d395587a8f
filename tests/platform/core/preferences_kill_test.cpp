// Children writing settings are killed at seeded moments; the store must come back whole.
#include <gtest/gtest.h>

#include "store_kill.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

TEST(PreferencesKillTest, KillsAtAnyMomentLeaveEveryCommittedFrame) {
  TempDir dir;
  auto target = kill::PreferencesTarget();
  kill::Stats s = kill::Run(*target, dir.path(), 200, 20);
  EXPECT_EQ(s.kills, 200);
  EXPECT_EQ(s.integrityFailures, 0) << s.Faults();
  EXPECT_EQ(s.framesLost, 0) << s.Faults();
  // The kills came after frames had been committed, not only while the store was opening.
  EXPECT_GT(s.framesCommitted, 200);
}

// The checks see a lost frame: a child that reports a frame before it is written loses it to
// most kills.
TEST(PreferencesKillTest, AFrameReportedBeforeItIsWrittenIsCountedLost) {
  TempDir dir;
  auto target = kill::Overstating(kill::PreferencesTarget());
  kill::Stats s = kill::Run(*target, dir.path(), 30, 22);
  EXPECT_EQ(s.integrityFailures, 0) << s.Faults();
  EXPECT_GT(s.framesLost, 0);
}

}  // namespace
}  // namespace wh::test
