/*
 * Checks that button presses set by code become visible at the next input step and that their down
 * edge lasts one frame, and that the sources of an axis are summed. A value given to SetAxis stays
 * in force, while amounts given to FeedAxis count for a single frame.
 */
#include "platform/input/input.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

TEST_F(EngineTest, VirtualButtonIsDownForExactlyOneFrame) {
  Input& in = engine->service<Input>();
  in.SetButtonDown("Crouch");
  EXPECT_FALSE(in.GetButtonDown("Crouch"));  // seen from the next input step on
  Frames(1);
  EXPECT_TRUE(in.GetButtonDown("Crouch"));
  EXPECT_TRUE(in.GetButton("Crouch"));
  Frames(1);
  EXPECT_FALSE(in.GetButtonDown("Crouch"));
  in.SetButtonUp("Crouch");
  Frames(1);
  EXPECT_TRUE(in.GetButtonUp("Crouch"));
  EXPECT_FALSE(in.GetButton("Crouch"));
  in.PressBackKey();
  Frames(1);
  EXPECT_TRUE(in.GetBackKeyDown());
  Frames(1);
  EXPECT_FALSE(in.GetBackKeyDown());
}

TEST_F(EngineTest, AxisSourcesAddUpAndVirtualAxesUnregister) {
  Input& in = engine->service<Input>();
  in.SetAxis("Horizontal", 0.25f);
  EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0.25f);
  VirtualAxis stick("Horizontal");
  stick.Update(-0.5f);
  in.RegisterVirtualAxis(&stick);
  EXPECT_TRUE(in.AxisExists("Horizontal"));
  // The scripted 0.25 and the stick's -0.5 add up to -0.25; taking the stick away below brings
  // back 0.25, so neither source overwrites the other.
  EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), -0.25f);  // the joystick beside a scripted value
  in.UnRegisterVirtualAxis("Horizontal");
  EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0.25f);
  in.FeedAxis("Mouse X", 2);
  in.FeedAxis("Mouse X", 1);
  Frames(1);
  EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 3);  // deltas add up within a frame
  Frames(1);
  EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 0);
}

}  // namespace
}  // namespace wh::test
