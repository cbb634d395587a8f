// Children logging events are killed at seeded moments; the store must come back whole.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "store_kill.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

TEST(AnalyticsKillTest, KillsAtAnyMomentLeaveEveryCommittedFrame) {
  TempDir dir;
  Log::SetStderr(false);
  auto target = kill::AnalyticsTarget();
  kill::Stats s = kill::Run(*target, dir.path(), 200, 21);
  Log::SetStderr(true);
  std::string faults;
  for (auto& f : s.faults) faults += f + "\n";
  EXPECT_EQ(s.kills, 200);
  EXPECT_EQ(s.integrityFailures, 0) << faults;
  EXPECT_EQ(s.framesLost, 0) << faults;
  // The kills came after frames had been committed, not only while the store was opening.
  EXPECT_GT(s.framesCommitted, 200);
}

}  // namespace
}  // namespace wh::test
