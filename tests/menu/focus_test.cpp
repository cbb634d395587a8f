// The menus without a mouse: arrow keys or the left stick move a visible focus, Return or A press
// the focused button, Esc or B go back one panel (and open the quit panel from the main panel).
#include "menu/menu_fixture.h"
#include "platform/ui/ui_system.h"
#include "support/focus_keys.h"

namespace wh::test {
namespace {

class FocusTest : public MenuTest {
 protected:
  Input& in() { return engine->service<Input>(); }
  void Step(float h, float v) { StepFocus(*engine, h, v); }
  void Press(const char* button) { PressButton(*engine, button); }
  std::string Focused() { return FocusedPath(); }
};

TEST_F(FocusTest, ArrowsMoveAVisibleFocusAndReturnPresses) {
  Open();
  EXPECT_EQ(Focused(), "");
  Step(0, -1);  // the first key shows the focus where the panel starts it
  EXPECT_EQ(Focused(), "UI/MainMenu/Panel/NewGame");
  // The frame around it is drawn on top.
  UIDrawList list = UISystem::Get().BuildDrawList();
  ASSERT_FALSE(list.cmds.empty());
  EXPECT_EQ(list.cmds.back().object, Obj("UI/MainMenu/Panel/NewGame"));
  EXPECT_EQ(list.cmds.back().color, UISystem::kFocusColor);
  // Continue is not offered without a saved game: up skips nothing, as there is nothing above.
  Step(0, 1);
  EXPECT_EQ(Focused(), "UI/MainMenu/Panel/NewGame");
  Step(0, -1);
  EXPECT_EQ(Focused(), "UI/MainMenu/Panel/Dailyreward");
  Step(0, -1);
  EXPECT_EQ(Focused(), "UI/MainMenu/Panel/Setting");
  // The focused button looks it.
  EXPECT_NE(Obj("UI/MainMenu/Panel/Setting")->GetComponent<Image>()->tint,
            Obj("UI/MainMenu/Panel/Quit")->GetComponent<Image>()->tint);
  int clicks = Clicks();
  Press("Submit");
  EXPECT_EQ(Clicks(), clicks + 1);
  ASSERT_TRUE(Shown("UI/Settings"));
  // The settings panel leads now, its first control focused; left and right move a slider.
  EXPECT_EQ(Focused(), "UI/Settings/Frame/Volume");
  Step(-1, 0);
  EXPECT_FLOAT_EQ(menu->volumeSlider->value, 0.95f);
  Press("Cancel");
  EXPECT_TRUE(Shown("UI/MainMenu"));
  EXPECT_FALSE(Shown("UI/Settings"));
}

TEST_F(FocusTest, CancelOnTheMainPanelAsksToQuitAndAgainStays) {
  Open();
  Press("Cancel");
  ASSERT_TRUE(Shown("UI/QuitPanel"));
  EXPECT_FALSE(Shown("UI/MainMenu"));
  Step(0, -1);
  EXPECT_EQ(Focused(), "UI/QuitPanel/Frame/Stay");
  Step(-1, 0);
  EXPECT_EQ(Focused(), "UI/QuitPanel/Frame/Quit");
  Press("Cancel");
  EXPECT_TRUE(Shown("UI/MainMenu"));
  EXPECT_FALSE(engine->quitRequested());
}

TEST_F(FocusTest, AHeldDirectionRepeatsAndTheMouseHidesTheFocus) {
  engine->prefs().SetInt("HasSaveGame", 1);
  Open();
  Step(0, -1);
  EXPECT_EQ(Focused(), "UI/MainMenu/Panel/NewGame");
  in().SetAxis("Vertical", -1);
  Frames(1);
  EXPECT_EQ(Focused(), "UI/MainMenu/Panel/Dailyreward");
  Seconds(UISystem::kRepeatDelay + 0.02f);
  EXPECT_EQ(Focused(), "UI/MainMenu/Panel/Setting");
  in().ClearAxis("Vertical");
  Frames(1);
  Tap("UI/MainMenu/Panel/Dailyreward");
  EXPECT_EQ(Focused(), "");
  ASSERT_TRUE(Shown("UI/DailyRewards"));
  Press("Cancel");
  EXPECT_TRUE(Shown("UI/MainMenu"));
}

TEST_F(FocusTest, AStartThroughTheSelectionWithKeysAlone) {
  FakeHouse();
  Open();
  Step(0, -1);
  Press("Submit");  // New game
  ASSERT_TRUE(Shown("UI/Selection"));
  EXPECT_EQ(Focused(), "UI/Selection/Bottom/Play");
  Press("Submit");
  ASSERT_TRUE(Shown("UI/Difficulty"));
  EXPECT_EQ(Focused(), "UI/Difficulty/Frame/Normal");
  Press("Cancel");  // back to the looks
  EXPECT_FALSE(Shown("UI/Difficulty"));
  EXPECT_EQ(Focused(), "UI/Selection/Bottom/Play");
  Press("Submit");
  Press("Submit");  // Normal
  Seconds(3.3f);
  EXPECT_EQ(engine->activeScene().name(), "House");
  EXPECT_EQ(houses, 1);
}

}  // namespace
}  // namespace wh::test
