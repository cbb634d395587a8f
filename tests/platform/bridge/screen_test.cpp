/*
 * Checks how a width and height become an orientation, that an empty size leaves the last one in
 * place, and which sleep timeout keeps the screen awake, all through static state of Screen that
 * outlives each test.
 */
#include "platform/bridge/screen.h"

#include <gtest/gtest.h>

namespace wh {
namespace {

TEST(ScreenTest, PortraitOnlyWhenTallerThanWide) {
  struct Case {
    int w, h;
    ScreenOrientation want;
  } cases[] = {
      {1080, 1920, ScreenOrientation::Portrait},
      {1920, 1080, ScreenOrientation::LandscapeLeft},
      {800, 800, ScreenOrientation::LandscapeLeft},  // square is not portrait
      {720, 721, ScreenOrientation::Portrait},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Screen::OrientationOf(c.w, c.h), c.want) << c.w << "x" << c.h;
    // The same size then goes through the stored state, which must agree with the direct
    // calculation.
    Screen::SetSize(c.w, c.h);
    EXPECT_EQ(Screen::orientation(), c.want);
    EXPECT_EQ(Screen::width(), c.w);
    EXPECT_EQ(Screen::height(), c.h);
  }
}

TEST(ScreenTest, IgnoresEmptySizesOfAMinimisedWindow) {
  Screen::SetSize(1280, 720);
  Screen::SetSize(0, 0);
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);
}

TEST(ScreenTest, SleepTimeoutKeepsAwakeOnlyForNeverSleep) {
  Screen::sleepTimeout = SleepTimeout::NeverSleep;
  EXPECT_TRUE(Screen::keepAwake());
  Screen::sleepTimeout = SleepTimeout::SystemSetting;
  EXPECT_FALSE(Screen::keepAwake());
}

}  // namespace
}  // namespace wh
