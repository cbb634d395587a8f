// The input layer: virtual buttons, axis sources, values it refuses, and the look axes as rates
// that turn the same for the same mouse or stick movement at any frame rate.
#include <cmath>
#include <functional>
#include <limits>

#include "platform/input/devices.h"
#include "platform/input/input.h"
#include "support/engine_fixture.h"
#include "support/sdl_events.h"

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

// A NaN or an infinity from any source would leave whatever reads the axis broken for good: it
// counts as 0, the other sources still count, and it is reported once, not once per frame.
TEST_F(EngineTest, NonFiniteAxisValuesCountAsZeroWithOneWarningPerAxis) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  struct Source {
    const char* name;
    std::function<void(Input&, VirtualAxis&, float)> write;
  } sources[] = {
      {"scripted", [](Input& in, VirtualAxis&, float v) { in.SetAxis("Mouse X", v); }},
      {"delta", [](Input& in, VirtualAxis&, float v) { in.FeedAxis("Mouse X", v); }},
      {"device", [](Input& in, VirtualAxis&, float v) { in.SetDeviceAxis("Mouse X", v); }},
      {"virtual", [](Input&, VirtualAxis& axis, float v) { axis.Update(v); }},
  };
  for (const Source& s : sources) {
    Restart();
    log->lines.clear();
    Input& in = engine->service<Input>();
    VirtualAxis pad("Mouse X");
    in.RegisterVirtualAxis(&pad);
    in.SetAxis("Mouse Y", 0.5f);
    for (int frame = 0; frame < 10; ++frame)
      for (float v : bad) {
        s.write(in, pad, v);
        Frames(1);
        EXPECT_EQ(in.GetAxis("Mouse X"), 0) << s.name << " " << v;
      }
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse Y"), 0.5f) << s.name;
    EXPECT_EQ(log->CountLevel(LogLevel::Warning), 1) << s.name;
    EXPECT_TRUE(log->Contains("input: axis 'Mouse X' was given")) << s.name;
    in.UnRegisterVirtualAxis("Mouse X");
  }
  // Two huge but finite sources overflow when added: the sum counts as 0 as well.
  Input& in = engine->service<Input>();
  VirtualAxis pad("Vertical");
  in.RegisterVirtualAxis(&pad);
  pad.Update(3e38f);
  in.SetAxis("Vertical", 3e38f);
  EXPECT_EQ(in.GetAxis("Vertical"), 0);
  in.UnRegisterVirtualAxis("Vertical");
}

// Mouse and stick through the devices, as a window delivers them between frames.
class LookRateTest : public EngineTest {
 protected:
  Input& in() { return engine->service<Input>(); }
  InputDevices& dev() { return engine->service<InputDevices>(); }
  void HoldRightButton() { SendMouseButton(dev(), SDL_BUTTON_RIGHT, true); }
  // What the game's look formula (axis x frame time) adds up to when `pixels` of motion are
  // spread evenly over `frames` frames of `dt` seconds each.
  Vec2 Turned(Vec2 pixels, int frames, float dt) {
    Vec2 sum{0, 0};
    for (int i = 0; i < frames; ++i) {
      auto share = [&](float total) {
        return static_cast<int>(std::lround(total * (i + 1) / frames) -
                                std::lround(total * i / frames));
      };
      SendMouseMotion(dev(), share(pixels.x), share(pixels.y));
      engine->Frame(dt);
      sum.x += in().GetAxis("Mouse X") * engine->deltaTime();
      sum.y += in().GetAxis("Mouse Y") * engine->deltaTime();
    }
    return sum;
  }
};

TEST_F(LookRateTest, TheSameMouseMovementGivesTheSameLookAtEveryFrameRate) {
  HoldRightButton();
  const Vec2 pixels{300, -120};  // right and up (SDL counts y downwards)
  // One pixel moves the look axis by the sensitivity, as it did in a 1/60 s frame.
  const float k = dev().bindings().mouseSensitivity / 60.f;
  struct Rate {
    int fps;
    int frames;
  } rates[] = {{30, 30}, {60, 45}, {144, 144}, {144, 20}, {240, 7}};
  for (const Rate& r : rates) {
    Vec2 turned = Turned(pixels, r.frames, 1.f / static_cast<float>(r.fps));
    EXPECT_NEAR(turned.x, pixels.x * k, 1e-4f) << r.fps << " fps, " << r.frames << " frames";
    EXPECT_NEAR(turned.y, -pixels.y * k, 1e-4f) << r.fps << " fps, " << r.frames << " frames";
  }
  // The motion is counted once: nothing is left for the frames after it.
  engine->Frame(1.f / 30);
  EXPECT_EQ(in().GetAxis("Mouse X"), 0);
}

TEST_F(LookRateTest, APauseDropsTheMotionAndAFrameOfNoLengthKeepsItForTheNext) {
  HoldRightButton();
  const float k = dev().bindings().mouseSensitivity / 60.f;
  // Paused: the axis is a rate, the frame time is 0, so the view does not turn; nor does it
  // jump by the motion made during the pause when the game goes on.
  engine->timeScale = 0;
  EXPECT_NEAR(Turned({200, 0}, 30, 1.f / 60).x, 0, 1e-6f);
  engine->timeScale = 1;
  engine->Frame(1.f / 60);
  EXPECT_EQ(in().GetAxis("Mouse X"), 0);

  SendMouseMotion(dev(), 30, 0);
  engine->Frame(0);
  EXPECT_EQ(in().GetAxis("Mouse X"), 0);
  engine->Frame(1.f / 60);
  EXPECT_NEAR(in().GetAxis("Mouse X") * engine->deltaTime(), 30 * k, 1e-5f);
}

TEST_F(LookRateTest, TheStickTurnsAtTheSameRateAtEveryFrameRate) {
  SendStick(dev(), SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  const float rate = dev().bindings().stickLookSpeed;  // at full deflection
  for (int fps : {30, 60, 144}) {
    float sum = 0;
    for (int i = 0; i < fps; ++i) {
      engine->Frame(1.f / static_cast<float>(fps));
      EXPECT_FLOAT_EQ(in().GetAxis("Mouse X"), rate) << fps;
      sum += in().GetAxis("Mouse X") * engine->deltaTime();
    }
    EXPECT_NEAR(sum, rate, 1e-3f) << fps << " fps";  // one second of full deflection
  }
}

TEST_F(EngineTest, BlockedGameInputReadsNothingAndDropsPresses) {
  Input& in = engine->service<Input>();
  in.SetButtonDown("Interact");
  Frames(1);
  in.SetAxis("Vertical", 1);
  in.SetGameInputBlocked(true);
  EXPECT_FALSE(in.GetButton("Interact"));
  EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 0);
  in.SetButtonDown("Pause");
  in.PressBackKey();
  in.FeedAxis("Mouse X", 5);
  in.SetButtonUp("Interact");  // released behind the block
  Frames(1);
  EXPECT_FALSE(in.GetButtonDown("Pause"));
  EXPECT_FALSE(in.GetBackKeyDown());
  EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 0);
  in.SetGameInputBlocked(false);
  // Nothing pressed meanwhile arrives late; what is held by a source reads again.
  EXPECT_FALSE(in.GetButtonDown("Pause"));
  EXPECT_FALSE(in.GetButton("Pause"));
  EXPECT_FALSE(in.GetButton("Interact"));
  EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 1);
  Frames(1);
  EXPECT_FALSE(in.GetButtonDown("Pause"));
  EXPECT_FALSE(in.GetBackKeyDown());
  in.SetButtonDown("Pause");
  Frames(1);
  EXPECT_TRUE(in.GetButtonDown("Pause"));
}

}  // namespace
}  // namespace wh::test
