/*
 * Feeds hand-made SDL events to the input devices and checks what the game then reads as buttons,
 * axes and pointer events. An event is sent first and a frame is run after it, since the frame
 * turns what arrived into that frame's state; a second frame shows what lasts and what does not.
 * The later tests cover the bindings file, which is written with defaults if absent, read at
 * start, and replaced by defaults with one logged error if it can't be used. Those tests write the
 * file before restarting.
 */
#include <filesystem>
#include <fstream>

#include "platform/input/devices.h"
#include "support/hostile_json.h"
#include "support/sdl_events.h"
#include "ui_fixture.h"

namespace wh::test {
namespace {

// Events go straight to the device service, so no real keyboard, mouse, pad or touch screen is
// needed. The services are looked up on each call instead of being kept, so the helpers can also
// be used after a restart.
class DevicesTest : public UITest {
 protected:
  Input& in() { return engine->service<Input>(); }
  InputDevices& dev() { return engine->service<InputDevices>(); }

  // The event is zeroed and only the scancode names the key, so bindings are matched by scancode
  // and not by the character a layout produces.
  void Key(SDL_Scancode sc, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    e.key.repeat = repeat;
    dev().HandleSdlEvent(e);
  }
  void MouseButton(int button, bool down, int x, int y) {
    SendMouseButton(dev(), button, down, x, y);
  }
  // The order differs from the helper behind it: position comes first here, movement comes first
  // there.
  void MouseMotion(int x, int y, int dx, int dy) { SendMouseMotion(dev(), dx, dy, x, y); }
  // SDL gives touch positions as fractions of the window with y growing downwards, so callers pass
  // 100 / 720 for a point 100 pixels from the top.
  void Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x, e.tfinger.y = y;
    dev().HandleSdlEvent(e);
  }
  void Stick(SDL_GameControllerAxis axis, Sint16 value) { SendStick(dev(), axis, value); }
  std::string BindingsFile() const { return data.path() + "/bindings.json"; }
  // Replaces the whole file; the temporary stream closes it at the end of the statement, before a
  // restart reads it.
  void WriteBindings(const std::string& text) { std::ofstream(BindingsFile()) << text; }
};

TEST_F(DevicesTest, KeyPressIsButtonDownForExactlyOneFrame) {
  Key(SDL_SCANCODE_E, true);
  Frames(1);
  EXPECT_TRUE(in().GetButtonDown("Interact"));
  Key(SDL_SCANCODE_E, true, /*repeat=*/true);  // held keys repeat: not a new press
  Frames(1);
  EXPECT_FALSE(in().GetButtonDown("Interact"));
  EXPECT_TRUE(in().GetButton("Interact"));
  Key(SDL_SCANCODE_E, false);
  Frames(1);
  EXPECT_TRUE(in().GetButtonUp("Interact"));
  EXPECT_FALSE(in().GetButton("Interact"));

  // These pairs are the default bindings. Releasing each key before the next keeps the presses
  // independent.
  struct Case {
    SDL_Scancode key;
    const char* button;
  } cases[] = {{SDL_SCANCODE_C, "Crouch"},
               {SDL_SCANCODE_G, "Drop"},
               {SDL_SCANCODE_SPACE, "Unhide"},
               {SDL_SCANCODE_F, "Torch"},
               {SDL_SCANCODE_ESCAPE, "Pause"}};
  for (const Case& c : cases) {
    Key(c.key, true);
    Frames(1);
    EXPECT_TRUE(in().GetButtonDown(c.button)) << c.button;
    Key(c.key, false);
    Frames(1);
    EXPECT_FALSE(in().GetButtonDown(c.button)) << c.button;
  }
  // The key is not released here, so the second frame shows that the back key too reports its
  // press for one frame even while held.
  Key(SDL_SCANCODE_AC_BACK, true);
  Frames(1);
  EXPECT_TRUE(in().GetBackKeyDown());
  Frames(1);
  EXPECT_FALSE(in().GetBackKeyDown());
}

TEST_F(DevicesTest, KeysAndStickMoveBesideTheOnScreenJoystick) {
  // One letter key and one arrow key, so both default sets are exercised, each on a different
  // axis.
  Key(SDL_SCANCODE_W, true);
  Key(SDL_SCANCODE_LEFT, true);
  Frames(1);
  EXPECT_FLOAT_EQ(in().GetAxis("Vertical"), 1);
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), -1);
  // A registered joystick axis at rest does not hide the keys.
  VirtualAxis joystick("Horizontal");
  // The input service is given a pointer to a local object, so the axis must be unregistered
  // before the test ends.
  in().RegisterVirtualAxis(&joystick);
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), -1);
  Key(SDL_SCANCODE_LEFT, false);
  Key(SDL_SCANCODE_W, false);
  Frames(1);
  // With the keys released the on-screen joystick alone decides the value.
  joystick.Update(0.3f);
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 0.3f);
  in().UnRegisterVirtualAxis("Horizontal");

  // 32767 is the largest value SDL reports for a stick, and it must map to exactly 1.
  Stick(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  // SDL's stick y is positive downwards while the game's vertical axis is positive forwards, so
  // the sign is flipped.
  Stick(SDL_CONTROLLER_AXIS_LEFTY, 32767);  // pushed down: backwards
  Frames(1);
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 1);
  EXPECT_FLOAT_EQ(in().GetAxis("Vertical"), -1);
  // About 0.09 of full travel, which must read as exactly 0 so that a stick that doesn't quite
  // centre causes no drift.
  Stick(SDL_CONTROLLER_AXIS_LEFTX, 3000);  // inside the dead zone
  Stick(SDL_CONTROLLER_AXIS_LEFTY, 0);
  Frames(1);
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 0);
  EXPECT_FLOAT_EQ(in().GetAxis("Vertical"), 0);
}

TEST_F(DevicesTest, MouseLooksWhileTheRightButtonIsHeld) {
  // Movement without the button held is dropped, not saved up for when it is pressed.
  MouseMotion(100, 100, 10, 4);
  Frames(1);
  EXPECT_FLOAT_EQ(in().GetAxis("Mouse X"), 0);
  MouseButton(SDL_BUTTON_RIGHT, true, 100, 100);
  // Two movements within one frame must add up, not overwrite each other.
  MouseMotion(110, 104, 10, 4);
  MouseMotion(120, 108, 10, 4);
  Frames(1);
  EXPECT_NEAR(in().GetAxis("Mouse X"), 2.0f, 1e-5f);   // 20 pixels x 0.1
  // 4 + 4 pixels x 0.1 is 0.8, negated because SDL's y grows downwards.
  EXPECT_NEAR(in().GetAxis("Mouse Y"), -0.8f, 1e-5f);  // moving down looks down
  Frames(1);
  EXPECT_FLOAT_EQ(in().GetAxis("Mouse X"), 0);  // deltas last one frame
  // The release and the movement arrive in the same frame, so events have to be applied in the
  // order they came: by the time of the movement the button is already up.
  MouseButton(SDL_BUTTON_RIGHT, false, 120, 108);
  MouseMotion(130, 108, 10, 0);
  Frames(1);
  EXPECT_FLOAT_EQ(in().GetAxis("Mouse X"), 0);
}

TEST_F(DevicesTest, MouseAndTouchReachTheUiWithYUp) {
  GameObject* canvas = MakeCanvas("Canvas");
  // A button near the top of the screen: SDL's y = 100 is the UI's y = 620.
  Image* img = MakeImage("Button", canvas, {100, 100}, {0, 260});
  auto* button = img->gameObject()->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  Frames(1);
  // On the 720-high screen 720 - 100 = 620, the middle of the button, whose centre lies 260 above
  // the screen's middle at 360. The click is counted after press and release.
  MouseButton(SDL_BUTTON_LEFT, true, 640, 100);
  Frames(1);
  MouseButton(SDL_BUTTON_LEFT, false, 640, 100);
  Frames(1);
  EXPECT_EQ(clicks, 1);

  // A touch, and the mouse events SDL makes up from it, click once.
  Finger(SDL_FINGERDOWN, 7, 0.5f, 100.f / 720.f);
  // SDL marks mouse events it derives from touches with this special mouse id. They must be
  // dropped, or one tap would act as two pointers.
  SDL_Event synth{};
  synth.type = SDL_MOUSEBUTTONDOWN;
  synth.button.which = SDL_TOUCH_MOUSEID;
  synth.button.button = SDL_BUTTON_LEFT;
  synth.button.x = 640, synth.button.y = 100;
  dev().HandleSdlEvent(synth);
  Frames(1);
  ASSERT_EQ(in().pointerEvents().size(), 1u);
  // The first finger gets pointer id 0, whatever id SDL gave it (7 here).
  EXPECT_EQ(in().pointerEvents()[0].id, 0);
  EXPECT_NEAR(in().pointerEvents()[0].position.y, 620, 1e-3f);
  Finger(SDL_FINGERUP, 7, 0.5f, 100.f / 720.f);
  // The same event is reused with only its type changed, so the made-up release matches the
  // made-up press.
  synth.type = SDL_MOUSEBUTTONUP;
  dev().HandleSdlEvent(synth);
  Frames(1);
  EXPECT_EQ(clicks, 2);
  // A finger that went down before we listened is ignored.
  Finger(SDL_FINGERMOTION, 9, 0.1f, 0.1f);
  Frames(1);
  EXPECT_TRUE(in().pointerEvents().empty());
}

TEST_F(DevicesTest, BindingsRoundTripAndFirstRunWritesDefaults) {
  Restart(true);
  // Getting the service creates it if needed, and creating it is what reads or writes the bindings
  // file.
  dev();  // made on start by the window, or here
  ASSERT_TRUE(std::filesystem::exists(BindingsFile()));
  EXPECT_EQ(dev().bindings().ToJson(), Bindings::Defaults().ToJson());

  Bindings b = Bindings::Defaults();
  b.buttons[0].keys = {"Return", "Keypad Enter"};
  b.axes[0].gamepadAxis = "rightx";
  b.mouseSensitivity = 0.25f;
  std::string err;
  // The second argument is just the name used in messages. Comparing the serialised text checks
  // all that is written out at once, without listing fields.
  auto back = Bindings::Parse(b.ToJson(), "x.json", &err);
  ASSERT_TRUE(back) << err;
  EXPECT_EQ(back->ToJson(), b.ToJson());

  // A changed file is read on the next start: Return interacts, E no longer does.
  WriteBindings(R"({ // only what differs
    "buttons": { "Interact": { "keys": ["Return"] } } })");
  Restart(true);
  dev();
  EXPECT_EQ(Errors(), 0);
  // A list in the file replaces the default list instead of extending it, so E must have stopped
  // working.
  Key(SDL_SCANCODE_E, true);
  Frames(1);
  EXPECT_FALSE(in().GetButtonDown("Interact"));
  Key(SDL_SCANCODE_RETURN, true);
  Frames(1);
  EXPECT_TRUE(in().GetButtonDown("Interact"));
  EXPECT_TRUE(dev().bindings().button("Crouch"));  // the rest keep their defaults
}

TEST_F(DevicesTest, HostileBindingsTextIsAnErrorWithItsLine) {
  for (const HostileJson& h : HostileJsonTexts()) {
    std::string err;
    EXPECT_FALSE(Bindings::Parse(h.text, "bindings.json", &err)) << h.name;
    // The message must start its position with the file name and line, as in "bindings.json:3: ",
    // so that a player can find the spot.
    EXPECT_NE(err.find("bindings.json:" + std::to_string(h.line) + ": "), std::string::npos)
        << h.name << ": " << err;
    EXPECT_NE(err.find(h.message), std::string::npos) << h.name << ": " << err;
  }
  TempDir dir;
  for (const std::string& path :
       {MakeFifo(dir.path(), "bindings.json"), std::string("/dev/zero")}) {
    // The same default bindings must come back for a pipe nobody writes to and for a device that
    // never ends, with one error each.
    int before = Errors();
    Bindings b = Bindings::LoadOrCreate(path);  // returns at once: nothing waits for a writer
    EXPECT_EQ(b.ToJson(), Bindings::Defaults().ToJson());
    EXPECT_EQ(Errors(), before + 1);
    EXPECT_TRUE(log->Contains(path + ": cannot be read: not a regular file"));
  }
}

TEST_F(DevicesTest, BrokenBindingsFileIsOneErrorWithItsLineAndDefaultsApply) {
  // `line` counts from 1 and names the line of the offending value, not the start of its enclosing
  // object. In the first text the doubled comma sits after two line breaks, hence 3.
  struct Case {
    const char* text;
    int line;
    const char* what;
  } cases[] = {
      {"{\n  \"buttons\": {\n    \"Interact\": { \"keys\": [\"E\",, ] }\n  }\n}\n", 3,
       "invalid JSON"},
      {"{\n  \"buttons\": {\n    \"Interact\": {\n      \"keys\": [\"NotAKey\"]\n    }\n  }\n}\n",
       4, "unknown key 'NotAKey'"},
      {"{\n  \"deadZone\": 3\n}\n", 2, "0.95"},
      {"{\n  \"axes\": {\n    \"Horizontal\": { \"gamepad\": \"nope\" }\n  }\n}\n", 3,
       "gamepad axis"},
      {"{\n  \"colour\": 1\n}\n", 2, "unknown field 'colour'"},
      {"[1, 2]", 1, "expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteBindings(c.text);
    int before = Errors();
    // The file is read at start, so each broken text needs a restart to take effect.
    Restart(true);
    dev();
    EXPECT_EQ(Errors(), before + 1);
    const std::string& line = log->lines.back().text;
    EXPECT_NE(line.find(BindingsFile() + ":" + std::to_string(c.line)), std::string::npos) << line;
    EXPECT_NE(line.find(c.what), std::string::npos) << line;
    EXPECT_EQ(dev().bindings().ToJson(), Bindings::Defaults().ToJson());
    // Comparing the bindings is not enough: a real key press shows that the defaults are in force
    // and the game stays playable.
    Key(SDL_SCANCODE_E, true);
    Frames(1);
    EXPECT_TRUE(in().GetButtonDown("Interact"));
    // The player's file is left as it was, to be fixed.
    std::ifstream f(BindingsFile());
    // The whole file is compared byte for byte, so falling back to defaults must not write them
    // over the player's text.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), c.text);
  }
}

}  // namespace
}  // namespace wh::test
