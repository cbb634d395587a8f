#include "platform/render/resolution_scale.h"

#include <gtest/gtest.h>

namespace wh {
namespace {

constexpr double kBudget = 1.0 / 60;

// Frames whose cost is `fullCost` at full size and shrinks with the pixel count, as drawing on a
// software renderer does; returns the scale after them.
double Frames(ResolutionScale& rs, int frames, double fullCost) {
  for (int i = 0; i < frames; ++i) rs.Update(fullCost * rs.scale() * rs.scale());
  return rs.scale();
}

TEST(ResolutionScaleTest, DropsWhenFramesMissTheBudgetAndClimbsBackWithHeadroom) {
  ResolutionScale rs;
  EXPECT_EQ(rs.scale(), 1.0);
  // Frames that fit stay sharp.
  EXPECT_EQ(Frames(rs, 600, kBudget * 0.7), 1.0);
  // A single slow frame (a hitch) does not drop it.
  rs.Update(kBudget * 3);
  EXPECT_EQ(Frames(rs, 10, kBudget * 0.7), 1.0);

  // Slightly over the budget: one step down, within a handful of frames.
  EXPECT_EQ(Frames(rs, 8, kBudget * 1.1), ResolutionScale::kLevels[1]);
  // Far over it: straight to the level whose pixel count fits, not step by step.
  ResolutionScale far;
  EXPECT_EQ(Frames(far, 8, kBudget * 2.3), ResolutionScale::kLevels[3]);
  // Never below the last level, however slow.
  ResolutionScale worst;
  EXPECT_EQ(Frames(worst, 200, kBudget * 20), ResolutionScale::kLevels.back());

  // Once the load eases it climbs back to full size, a level at a time, not at once.
  double before = far.scale();
  Frames(far, 89, kBudget * 0.5);
  EXPECT_EQ(far.scale(), before);
  EXPECT_GT(Frames(far, 1, kBudget * 0.5), before);
  EXPECT_EQ(Frames(far, 2000, kBudget * 0.5), 1.0);
}

TEST(ResolutionScaleTest, AClimbThatDoesNotHoldIsTriedLessOften) {
  // A cost that fits at 0.85 with room but misses at full size: it must not flip every
  // second, and each undone climb makes the next one wait longer.
  ResolutionScale rs;
  double cost = kBudget * 1.15;
  Frames(rs, 8, cost);
  ASSERT_EQ(rs.scale(), ResolutionScale::kLevels[1]);
  int changes = 0;
  double last = rs.scale();
  for (int i = 0; i < 60 * 60; ++i) {
    // At 0.85 the frames are quick (most of the cost is fixed below that size).
    rs.Update(rs.scale() == 1.0 ? cost : kBudget * 0.5);
    if (rs.scale() != last) ++changes;
    last = rs.scale();
  }
  EXPECT_GT(changes, 0);      // it does try
  EXPECT_LT(changes, 2 * 7);  // a few times a minute at first, then seldom
}

TEST(ResolutionScaleTest, APinnedScaleNeverMoves) {
  ResolutionScale rs;
  rs.Pin(0.75);
  EXPECT_TRUE(rs.pinned());
  EXPECT_EQ(Frames(rs, 100, kBudget * 5), 0.75);
  EXPECT_EQ(Frames(rs, 100, kBudget * 0.1), 0.75);
  rs.Pin(7);
  EXPECT_EQ(rs.scale(), 1.0);
  rs.Pin(0.01);
  EXPECT_EQ(rs.scale(), 0.25);
  // Unpinned, it adapts again from where it was.
  rs.Pin(0);
  EXPECT_FALSE(rs.pinned());
  EXPECT_LT(Frames(rs, 8, kBudget * 2), 1.0);
}

}  // namespace
}  // namespace wh
