// What the player sees of the gameplay controller's screens: dark before the first clip clears
// it, the controls gone while she holds the player, the panels above the fade, and the pause
// panel's settings with their confirmation.
#include "gameplay_fixture.h"
#include "platform/audio/audio_listener.h"
#include "platform/ui/canvas.h"
#include "platform/ui/slider.h"

namespace wh::test {
namespace {

float FadeAlpha(GameControll* gc) {
  return CanvasGroup::EffectiveAlpha(gc->fadeScreen->gameObject());
}

struct FirstFrameCase {
  const char* what;
  std::optional<std::string> tutorialPlayed;
  int choice;
  const char* above;  // a panel that must show above the dark, or ""
};

void PrintTo(const FirstFrameCase& c, std::ostream* os) {
  *os << c.what;
}

class FirstFrameTest : public GameplayTest, public ::testing::WithParamInterface<FirstFrameCase> {};

TEST_P(FirstFrameTest, TheFirstFrameIsDark) {
  const FirstFrameCase& c = GetParam();
  Load(c.tutorialPlayed, c.choice);
  Frames(1);  // the first frame the window draws
  EXPECT_GE(FadeAlpha(gc), 0.98f) << c.what;
  int fade = DrawIndex("Overlays/Fade");
  ASSERT_GE(fade, 0) << c.what;
  if (*c.above) {
    EXPECT_GT(DrawIndex(c.above), fade) << c.what;
    EXPECT_FLOAT_EQ(DrawnAlpha(c.above), 1) << c.what;
  }
  // Nothing of the controls is drawn above the dark.
  EXPECT_LT(DrawIndex("HUD/TorchOn"), fade) << c.what;
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

INSTANTIATE_TEST_SUITE_P(
    Starts, FirstFrameTest,
    ::testing::Values(FirstFrameCase{"first launch: the intro", std::nullopt, 0, ""},
                      FirstFrameCase{"new game: the objective panel", "true", 0,
                                     "HUD/MainObjectivePanel/Frame/OK"},
                      FirstFrameCase{"continue: straight to the wake-up", "true", 1, ""}));

// In play, past the first wake-up, with the player standing in front of her.
class CatchTest : public GameplayTest {
 protected:
  void SetUp() override {
    Load("true", 1);
    RunUntil(8);
    ASSERT_FALSE(player->locked);
    ASSERT_LT(FadeAlpha(gc), 0.01f);
    player->transform().SetPosition(enemy->transform().position() + Vec3{-1.1f, 0, 0});
    player->transform().SetRotation(Euler(0, 90, 0));
  }
  // Frames until she has the player.
  void Grabbed() {
    for (int i = 0; i < 240 && enemy->catchPlayerState == 0; ++i) Frames(1);
    ASSERT_NE(enemy->catchPlayerState, 0) << "she did not grab the player";
  }
  float HudAlpha() { return CanvasGroup::EffectiveAlpha(Obj("HUD/TorchOn")); }
};

TEST_F(CatchTest, ControlsAreHiddenFromTheGrabToTheWakeUp) {
  ASSERT_FLOAT_EQ(HudAlpha(), 1);
  Grabbed();
  EXPECT_FLOAT_EQ(HudAlpha(), 0);
  EXPECT_FALSE(gc->canvasToDisable->interactable);
  EXPECT_FALSE(gc->canvasToDisable->blocksRaycasts);
  // Until the wake-up the controls are never seen: hidden, or under the dark.
  long frames = 0;
  while (gc->fadeScreen->playingClip() != "FadeOut" && frames++ < 60 * 30) {
    Frames(1);
    ASSERT_TRUE(HudAlpha() == 0 || FadeAlpha(gc) >= 0.999f)
        << "controls at " << HudAlpha() << " under a fade of " << FadeAlpha(gc) << " at "
        << engine->time();
  }
  ASSERT_EQ(gc->fadeScreen->playingClip(), "FadeOut") << "no wake-up";
  EXPECT_EQ(gc->lifeCount, 2);
  // The wake-up shows them again as the screen clears, and the next grab hides them again.
  EXPECT_FLOAT_EQ(HudAlpha(), 1);
  EXPECT_TRUE(gc->canvasToDisable->interactable);
  RunUntil(engine->time() + 5);
  ASSERT_FALSE(player->locked);
  player->transform().SetPosition(enemy->transform().position() + Vec3{-1.1f, 0, 0});
  Grabbed();
  EXPECT_FLOAT_EQ(HudAlpha(), 0);
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

TEST_F(CatchTest, ThePausePanelShowsWhileTheControlsAreHidden) {
  Grabbed();
  gc->PauseGame();
  Frames(1);
  EXPECT_FLOAT_EQ(HudAlpha(), 0);
  EXPECT_FLOAT_EQ(DrawnAlpha("HUD/PausePanel/Frame/Resume"), 1);
  EXPECT_GT(DrawIndex("HUD/PausePanel/Frame/Resume"), DrawIndex("Overlays/Fade"));
  Tap("HUD/PausePanel/Frame/Resume");
  EXPECT_FALSE(gc->pause);
}

class PausePanelTest : public GameplayTest {
 protected:
  void SetUp() override {
    Load("true", 1);
    RunUntil(8);
    gc->PauseGame();
    Frames(1);
  }
};

TEST_F(PausePanelTest, ApplySaysTheSettingsAreSavedForAMoment) {
  const std::string saved = "HUD/PausePanel/Frame/Saved";
  EXPECT_FALSE(Shown(saved));
  gc->volumeSlider->value = 0.4f;
  Tap("HUD/PausePanel/Frame/Apply");
  EXPECT_FLOAT_EQ(engine->prefs().GetFloat("Volume", -1), 0.4f);
  EXPECT_TRUE(Shown(saved));
  EXPECT_GT(DrawnAlpha(saved), 0.99f);
  // Real time: the pause holds the game's clock, not the notice.
  Seconds(1.5f);
  Tap("HUD/PausePanel/Frame/Apply");  // a second Apply starts the moment again
  Seconds(1.5f);
  EXPECT_TRUE(Shown(saved));
  Seconds(0.7f);
  EXPECT_FALSE(Shown(saved));
  EXPECT_EQ(engine->timeScale, 0);
}

TEST_F(PausePanelTest, SlidersShowTheStoredSettings) {
  engine->prefs().SetFloat("Volume", 0.25f);
  engine->prefs().SetFloat("Sensitivity", 80);
  gc->SetObjectsForGameplay();
  Frames(1);
  EXPECT_EQ(gc->volumeSlider->valueText->text, "25 %");
  EXPECT_EQ(gc->sensitivitySlider->valueText->text, "80");
  Rect track =
      Obj("HUD/PausePanel/Frame/Volume/Track")->GetComponent<RectTransform>()->screenRect();
  Rect fill =
      Obj("HUD/PausePanel/Frame/Volume/Track/Fill")->GetComponent<RectTransform>()->screenRect();
  EXPECT_NEAR(fill.width, track.width * 0.25f, 1e-3f);
}

// A damaged or hand-edited store: what is applied is what the sliders can show.
TEST_F(PausePanelTest, StoredSettingsBeyondTheSlidersAreAppliedAsTheSlidersHoldThem) {
  struct Case {
    float volume, sensitivity, appliedVolume, appliedSensitivity;
  };
  for (Case c : {Case{5, 1e30f, 1, 150}, Case{-2, -40, 0, 10}, Case{0.5f, 3.4e38f, 0.5f, 150}}) {
    engine->prefs().SetFloat("Volume", c.volume);
    engine->prefs().SetFloat("Sensitivity", c.sensitivity);
    gc->SetObjectsForGameplay();
    EXPECT_EQ(AudioListener::volume, c.appliedVolume) << c.volume;
    EXPECT_EQ(player->mouseSensetivity, c.appliedSensitivity) << c.sensitivity;
  }
}

// Every panel's parts lie inside its frame and none covers another: legible at a glance.
class PanelLayoutTest : public GameplayTest, public ::testing::WithParamInterface<const char*> {};

Rect Union(Rect a, Rect b) {
  float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
bool Inside(const Rect& in, const Rect& out) {
  return in.x >= out.x && in.y >= out.y && in.x + in.width <= out.x + out.width &&
         in.y + in.height <= out.y + out.height;
}

TEST_P(PanelLayoutTest, PartsSitInsideTheFrameWithoutOverlapping) {
  Load("true", 1);
  Frames(1);
  GameObject* panel = Obj(std::string("HUD/") + GetParam());
  panel->SetActive(true);
  Frames(1);
  GameObject* frame = panel->Find("Frame");
  ASSERT_TRUE(frame);
  Rect box = frame->GetComponent<RectTransform>()->screenRect();
  std::vector<std::pair<std::string, Rect>> parts;
  for (auto& child : frame->children()) {
    if (child->name == "Box") continue;
    Rect r = child->GetComponent<RectTransform>()->screenRect();
    // A slider's value label and handle belong to its row.
    for (auto& part : child->children())
      if (part->name == "Value" || part->name == "Handle")
        r = Union(r, part->GetComponent<RectTransform>()->screenRect());
    // A label's own box may be wider than its words: measure the words.
    if (auto* t = child->GetComponent<Text>(); t && !t->layout().glyphs.empty()) {
      const auto& g = t->layout().glyphs;
      r = g.front().rect;
      for (const GlyphQuad& q : g) r = Union(r, q.rect);
    }
    EXPECT_TRUE(Inside(r, box)) << child->name << " leaves the frame";
    parts.emplace_back(child->name, r);
  }
  for (size_t i = 0; i < parts.size(); ++i)
    for (size_t j = i + 1; j < parts.size(); ++j)
      EXPECT_FALSE(Overlap(parts[i].second, parts[j].second))
          << parts[i].first << " overlaps " << parts[j].first;
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelLayoutTest,
                         ::testing::Values("PausePanel", "MainObjectivePanel", "GameOverPanel",
                                           "GameWinPanel"));

}  // namespace
}  // namespace wh::test
