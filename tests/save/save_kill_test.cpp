// Children writing saves are killed at seeded moments; save.xml must be a whole document after
// each kill, the last one finished or the one being written.
#include <gtest/gtest.h>

#include "store_kill.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

TEST(SaveKillTest, KillsAtAnyMomentLeaveAWholeSaveWithEveryFinishedOne) {
  TempDir dir;
  auto target = kill::SaveTarget();
  kill::Stats s = kill::Run(*target, dir.path(), 200, 30);
  EXPECT_EQ(s.kills, 200);
  EXPECT_EQ(s.integrityFailures, 0) << s.Faults();
  EXPECT_EQ(s.framesLost, 0) << s.Faults();
  EXPECT_GT(s.framesCommitted, 200);
}

// The checks see a lost save: a child that reports a save before it is written loses it to most
// kills.
TEST(SaveKillTest, ASaveReportedBeforeItIsWrittenIsCountedLost) {
  TempDir dir;
  auto target = kill::Overstating(kill::SaveTarget());
  kill::Stats s = kill::Run(*target, dir.path(), 30, 32);
  EXPECT_EQ(s.integrityFailures, 0) << s.Faults();
  EXPECT_GT(s.framesLost, 0);
}

}  // namespace
}  // namespace wh::test
