// The EnemyHouse scene as a player sees it after the wake-up, drawn offscreen on Mesa's software
// renderer: the torch-lit room and the HUD over it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "actors/enemy.h"
#include "actors/hide_place.h"
#include "actors/player_controller.h"
#include "gameplay/game_controll.h"
#include "platform/core/preferences_store.h"
#include "platform/core/scene.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/render/gl_context.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"
#include "services/ad_mediation.h"
#include "support/engine_fixture.h"
#include "support/gl_test.h"

namespace wh {
namespace {

float Luma(Color c) {
  return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}

class HouseViewTest : public test::GlTest {
 protected:
  Bitmap Draw(const char* shot) {
    Renderer& r = engine->service<Renderer>();
    EXPECT_TRUE(r.Render(kW, kH));
    Bitmap b = r.ReadPixels();
    if (const char* dir = std::getenv("WAKEHOUSE_TEST_SHOTS"))
      WritePng(std::string(dir) + "/house-" + shot + ".png", b);
    return b;
  }
  // Pixels of the rectangle (fractions of the frame, rows from the top) where `f` holds.
  static int Count(const Bitmap& b, float x0, float y0, float x1, float y1,
                   const std::function<bool(Color)>& f) {
    int n = 0;
    for (int y = static_cast<int>(y0 * b.height); y < static_cast<int>(y1 * b.height); ++y)
      for (int x = static_cast<int>(x0 * b.width); x < static_cast<int>(x1 * b.width); ++x)
        n += f(b.At(x, y)) ? 1 : 0;
    return n;
  }
  static constexpr int kW = 640, kH = 360;
};

TEST_F(HouseViewTest, AfterTheWakeUpTheTorchLightsTheRoomUnderTheHud) {
  LoadError err;
  ASSERT_TRUE(engine->scenes().LoadNow("EnemyHouse", &err)) << err.ToString();
  // The intro, the days screen (3 s) and the fade back to the room.
  Seconds(9);
  ASSERT_FALSE(engine->Find("Overlays/Days")->activeSelf());
  Bitmap view = Draw("play");

  // The torch lights the middle of the view; the house around it stays dark.
  int lit = Count(view, 0.3f, 0.3f, 0.7f, 0.7f, [](Color c) { return Luma(c) > 0.2f; });
  EXPECT_GT(lit, kW * kH * 16 / 100 / 4);
  int dark = Count(view, 0, 0.3f, 0.1f, 0.7f, [](Color c) { return Luma(c) < 0.08f; });
  EXPECT_GT(dark, kW * kH * 4 / 100 / 2);

  // The HUD: pixels that change when it is hidden, at the controls (bottom corners) and the
  // crosshair (the centre).
  engine->Find("HUD")->SetActive(false);
  Bitmap bare = Draw("no-hud");
  auto changed = [&](float x0, float y0, float x1, float y1) {
    int n = 0;
    for (int y = static_cast<int>(y0 * kH); y < static_cast<int>(y1 * kH); ++y)
      for (int x = static_cast<int>(x0 * kW); x < static_cast<int>(x1 * kW); ++x)
        n += std::fabs(Luma(view.At(x, y)) - Luma(bare.At(x, y))) > 0.05f ? 1 : 0;
    return n;
  };
  EXPECT_GT(changed(0.8f, 0.55f, 1, 1), 2000);        // crouch, drop and torch buttons
  EXPECT_GT(changed(0, 0.55f, 0.3f, 1), 1000);        // the joystick
  EXPECT_GT(changed(0.48f, 0.47f, 0.52f, 0.53f), 3);  // the crosshair

  // With the torch off only the lamps remain: much less of the middle is lit.
  engine->Find("HUD")->SetActive(true);
  engine->Find("Player/Camera/Eye/Torch")->SetActive(false);
  Bitmap noTorch = Draw("no-torch");
  EXPECT_LT(Count(noTorch, 0.3f, 0.3f, 0.7f, 0.7f, [](Color c) { return Luma(c) > 0.2f; }),
            lit / 2);
  EXPECT_EQ(Errors(), 0);
}

// The kill as the player sees it in the house: the open-floor kill of a player who walked into
// her from behind, and the kill in the bed. Her face is in the view at every moment until the
// screen goes dark.
TEST_F(HouseViewTest, TheKillsShowHerFace) {
  struct Case {
    const char* name;
    bool bed;
  } cases[] = {{"open", false}, {"bed", true}};
  for (const Case& c : cases) {
    Restart();
    gl_->MakeCurrent();
    PreferencesStore::Get().SetString("TutorialPlayed", "true");
    engine->service<AdMediation>().settings.interstitial.fillRate = 0;  // her face, not an ad
    LoadError err;
    ASSERT_TRUE(engine->scenes().LoadNow("EnemyHouse", &err)) << err.ToString();
    auto* game = engine->FindObjectOfType<GameControll>();
    Frames(1);
    game->OkObjective();
    Seconds(8);
    auto* player = engine->FindObjectOfType<PlayerController>();
    Enemy* enemy = game->enemy.get();
    ASSERT_FALSE(player->locked);
    if (c.bed) {
      enemy->transform().SetPositionAndRotation({15, 0, 1.2f}, Euler(0, 0, 0));
      player->transform().SetPositionAndRotation({15, 1, 3.2f}, Euler(0, 0, 0));
    } else {
      enemy->transform().SetPositionAndRotation({9, 0, 2.6f}, Euler(0, 90, 0));
      player->transform().SetPositionAndRotation({9.5f, 1, 2.6f}, Euler(0, 90, 0));
    }
    Frames(1);
    ASSERT_TRUE(enemy->seePlayer) << c.name;
    if (c.bed) engine->Find("Bed")->GetComponent<HidePlace>()->Interact();
    int kill = c.bed ? 4 : 2;
    for (int i = 0; i < 60 * 20 && enemy->catchPlayerState != kill; ++i) Frames(1);
    ASSERT_EQ(enemy->catchPlayerState, kill) << c.name;
    const float shots[] = {0.05f, 0.6f, 1.1f, 1.4f, 1.9f, 2.5f, 3.0f, 3.4f};
    float at = 0;
    for (float t : shots) {
      Seconds(t - at);
      at = t;
      Bitmap b = Draw((std::string("kill-") + c.name + "-" + std::to_string(int(t * 10))).c_str());
      // Her eyes glow red: a few such pixels in the middle half of the view.
      int eyes = Count(b, 0.25f, 0.15f, 0.75f, 0.85f, [](Color p) {
        return p.x > 0.1f && p.y < p.x * 0.45f && p.z < p.x * 0.45f;
      });
      EXPECT_GE(eyes, 20) << c.name << " kill, " << t << " s in: her face is out of the view";
    }
  }
  EXPECT_EQ(Errors(), 0);
}

}  // namespace
}  // namespace wh
