#pragma once
// The suite's kill runs of one store (tools/store_kill.h): 200 kills at seeded moments must leave
// the file whole with every frame the child reported committed, and the checks must see a frame
// that was reported before it was written. Each store's tests call both with their own seeds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "store_kill.h"
#include "support/engine_fixture.h"

namespace wh::test {

using MakeKillTarget = std::function<std::unique_ptr<kill::Target>()>;

inline void ExpectKillsKeepEveryCommittedFrame(const MakeKillTarget& make, uint64_t seed) {
  TempDir dir;
  auto target = make();
  kill::Stats s = kill::Run(*target, dir.path(), 200, seed);
  EXPECT_EQ(s.kills, 200);
  EXPECT_EQ(s.integrityFailures, 0) << s.Faults();
  EXPECT_EQ(s.framesLost, 0) << s.Faults();
  // The kills came after frames had been committed, not only while the store was opening.
  EXPECT_GT(s.framesCommitted, 100);
}

// A child that reports each frame before it is written loses it to most kills.
inline void ExpectFramesReportedEarlyCountedLost(const MakeKillTarget& make, uint64_t seed) {
  TempDir dir;
  auto target = kill::Overstating(make());
  kill::Stats s = kill::Run(*target, dir.path(), 30, seed);
  EXPECT_EQ(s.integrityFailures, 0) << s.Faults();
  EXPECT_GT(s.framesLost, 0);
}

}  // namespace wh::test
