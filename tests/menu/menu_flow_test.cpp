// The way out of a lost game, as a player takes it: the last death ends on the game-over panel
// above the dark fade, its button opens the main menu, and a new game opens the house again.
#include "gameplay/gameplay_fixture.h"
#include "platform/bridge/screen.h"
#include "platform/ui/canvas.h"

namespace wh::test {
namespace {

class MenuFlowTest : public GameplayTest {};

TEST_F(MenuFlowTest, LastDeathLeadsThroughTheMenuBackToTheHouse) {
  Load("true", 1);
  gc->lifeCount = 1;
  RunUntil(8);
  ASSERT_FALSE(player->locked);

  Cursor::lockState = CursorLockMode::Locked;  // looking around with the mouse
  gc->ScreenFade(2);
  RunUntil(engine->time() + 3 + gc->fadeScreen->GetClipLength("FadeIn") + 0.1);
  ASSERT_TRUE(Shown("HUD/GameOverPanel"));
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(gc->fadeScreen->gameObject()), 1);  // dark
  const std::string button = "HUD/GameOverPanel/Frame/MainMenu";
  EXPECT_GT(DrawIndex("HUD/GameOverPanel"), DrawIndex("Overlays/Fade"));
  EXPECT_GT(DrawIndex(button + "/Label"), DrawIndex("Overlays/Fade"));
  EXPECT_FLOAT_EQ(DrawnAlpha(button + "/Label"), 1);
  EXPECT_EQ(Cursor::lockState, CursorLockMode::None);  // the pointer is free for the button

  Tap(button);
  ASSERT_EQ(engine->activeScene().name(), "MainMenu");
  EXPECT_EQ(engine->prefs().GetInt("HasSaveGame", -1), 0);
  EXPECT_EQ(engine->prefs().GetString("SceneName", ""), "MainMenu");
  EXPECT_FALSE(Obj("UI/MainMenu/Panel/Continue")->GetComponent<Button>()->interactable);

  Tap("UI/MainMenu/Panel/NewGame");
  Tap("UI/Selection/Bottom/Play");
  Tap("UI/Difficulty/Frame/Normal");
  for (int i = 0; i < 60 * 6 && engine->activeScene().name() != "House"; ++i) engine->Frame();
  ASSERT_EQ(engine->activeScene().name(), "House");
  Frames(1);
  // A new game after the tutorial: the objective panel, above the dark, waits for OK.
  GameControll* house = GameControll::ref_GameControll.get();
  ASSERT_TRUE(house);
  EXPECT_EQ(house->gameObject()->scene(), &engine->activeScene());
  ASSERT_TRUE(Shown("HUD/MainObjectivePanel"));
  // Its OK comes once the main objective is typed out.
  for (int i = 0; i < 60 * 30 && !Shown("HUD/MainObjectivePanel/Frame/OK"); ++i) engine->Frame();
  EXPECT_GT(DrawIndex("HUD/MainObjectivePanel/Frame/OK"), DrawIndex("Overlays/Fade"));
  EXPECT_EQ(Cursor::lockState, CursorLockMode::None);  // free for OK
  Tap("HUD/MainObjectivePanel/Frame/OK");
  EXPECT_FALSE(Shown("HUD/MainObjectivePanel"));
  EXPECT_EQ(Cursor::lockState, CursorLockMode::Locked);  // the mouse looks again
  EXPECT_TRUE(Shown("Overlays/Days"));
  EXPECT_EQ(house->lifeCount, 3);
  EXPECT_FALSE(engine->quitRequested());
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

TEST_F(MenuFlowTest, TheEscapeAlsoLeadsToTheMenu) {
  Load("true", 1);
  RunUntil(8);
  gc->GameWin();
  Frames(1);
  const std::string button = "HUD/GameWinPanel/Frame/MainMenu";
  EXPECT_GT(DrawIndex(button), DrawIndex("Overlays/Fade"));
  Tap(button);
  EXPECT_EQ(engine->activeScene().name(), "MainMenu");
  EXPECT_EQ(engine->prefs().GetInt("HasSaveGame", -1), 0);
}

}  // namespace
}  // namespace wh::test
