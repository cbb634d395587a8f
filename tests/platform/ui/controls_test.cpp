// On-screen controls for the virtual buttons, and the pointer lock of mouse look.
#include "platform/bridge/screen.h"
#include "platform/input/virtual_button.h"
#include "platform/ui/cursor_lock.h"
#include "ui_fixture.h"

namespace wh::test {
namespace {

class ControlsTest : public UITest {
 protected:
  ~ControlsTest() override {
    Cursor::lockState = CursorLockMode::None;
    Cursor::visible = true;
  }
  Input& in() { return engine->service<Input>(); }
  VirtualButton* Control(const std::string& name, const std::string& button, GameObject* canvas,
                         Vec2 pos) {
    Image* img = MakeImage(name, canvas, {100, 100}, pos);
    auto* vb = img->gameObject()->AddComponent<VirtualButton>();
    vb->buttonName = button;
    return vb;
  }
};

TEST_F(ControlsTest, TappedButtonPressesItsVirtualButtonForOneFrame) {
  GameObject* canvas = MakeCanvas("HUD");
  VirtualButton* crouch = Control("Crouch", "Crouch", canvas, {0, 0});
  // Bound as a scene binds it: the button's click calls the registered operation.
  crouch->gameObject()->AddComponent<Button>()->onClick.calls.push_back(
      {crouch->gameObject(), "VirtualButton", "Press", {}, false});
  Frames(1);
  Tap({640, 360});
  EXPECT_FALSE(in().GetButtonDown("Crouch"));  // the click queued it for the next input step
  Frames(1);
  EXPECT_TRUE(in().GetButtonDown("Crouch"));
  EXPECT_FALSE(in().GetButton("Crouch"));  // released at once: nothing stays held
  Frames(1);
  EXPECT_FALSE(in().GetButtonDown("Crouch"));
  // A tap beside it presses nothing.
  Tap({100, 100});
  Frames(1);
  EXPECT_FALSE(in().GetButtonDown("Crouch"));
  EXPECT_EQ(Errors(), 0);
}

TEST_F(ControlsTest, OnDownAnswersEverySourceButNotThePressThatShowedIt) {
  GameObject* canvas = MakeCanvas("HUD");
  VirtualButton* on = Control("TorchOn", "Torch", canvas, {0, 0});
  VirtualButton* off = Control("TorchOff", "Torch", canvas, {0, 0});
  off->gameObject()->SetActive(false);
  int onDowns = 0, offDowns = 0;
  // The torch's pair: each press hides the control shown and shows the other one.
  on->onDown.AddListener([&] {
    ++onDowns;
    on->gameObject()->SetActive(false);
    off->gameObject()->SetActive(true);
  });
  off->onDown.AddListener([&] {
    ++offDowns;
    off->gameObject()->SetActive(false);
    on->gameObject()->SetActive(true);
  });
  Frames(1);
  in().SetButtonDown("Torch");  // a key
  in().SetButtonUp("Torch");
  Frames(1);
  EXPECT_EQ(onDowns, 1);
  EXPECT_EQ(offDowns, 0);  // shown by this very press
  Frames(2);
  off->Press();  // the on-screen control
  Frames(1);
  EXPECT_EQ(onDowns, 1);
  EXPECT_EQ(offDowns, 1);
  Frames(3);
  EXPECT_EQ(onDowns + offDowns, 2);  // one call per press, not per frame

  // Without a name there is nothing to press or answer.
  VirtualButton* unnamed = Control("Unnamed", "", canvas, {300, 0});
  int unnamedDowns = 0;
  unnamed->onDown.AddListener([&] { ++unnamedDowns; });
  unnamed->Press();
  Frames(1);
  EXPECT_EQ(unnamedDowns, 0);
  EXPECT_EQ(Errors(), 0);
}

TEST_F(ControlsTest, PointerIsLockedInPlayAndFreedByPauseAndEsc) {
  GameObject* canvas = MakeCanvas("HUD");
  MakeImage("Pause", canvas, {100, 100}, {500, 250});  // a control at the top right
  auto* lock = Make("Pointer")->AddComponent<CursorLock>();
  Frames(1);
  EXPECT_EQ(Cursor::lockState, CursorLockMode::Locked);
  EXPECT_FALSE(Cursor::visible);

  // The pause frees it, the end of the pause locks it again.
  engine->timeScale = 0;
  Frames(1);
  EXPECT_EQ(Cursor::lockState, CursorLockMode::None);
  EXPECT_TRUE(Cursor::visible);
  engine->timeScale = 1;
  Frames(1);
  EXPECT_TRUE(lock->locked());
  EXPECT_EQ(Cursor::lockState, CursorLockMode::Locked);

  // Esc frees it until the mouse clicks the view itself; clicks on a control and touches do not.
  in().PressBackKey();
  Frames(1);
  EXPECT_EQ(Cursor::lockState, CursorLockMode::None);
  Frames(5);
  EXPECT_EQ(Cursor::lockState, CursorLockMode::None);
  Down({1140, 610}, -1);
  Up({1140, 610}, -1);
  Down({300, 300}, 0);
  Up({300, 300}, 0);
  EXPECT_EQ(Cursor::lockState, CursorLockMode::None);
  engine->timeScale = 0;  // nor does a click on the view while paused
  Down({300, 300}, -1);
  Up({300, 300}, -1);
  engine->timeScale = 1;
  Frames(1);
  EXPECT_EQ(Cursor::lockState, CursorLockMode::None);
  Down({300, 300}, -1);
  EXPECT_EQ(Cursor::lockState, CursorLockMode::Locked);
  EXPECT_FALSE(Cursor::visible);

  // Leaving play (the component going away) hands the pointer back.
  lock->SetEnabled(false);
  EXPECT_EQ(Cursor::lockState, CursorLockMode::None);
  EXPECT_TRUE(Cursor::visible);
}

}  // namespace
}  // namespace wh::test
