// The start scene: the consent gate, the splash, the aspect ratio and the canvas fit.
#include "menu/screen_ratio.h"
#include "menu/camera_multi_resolution.h"
#include "menu/menu_fixture.h"
#include "menu/potrait_kro_screneko.h"
#include "platform/bridge/screen.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"

namespace wh::test {
namespace {

// Runs the StartScene with an engine of its own for each test, while the frame rate and the
// screen's settings are static and would carry over. The destructor therefore puts them back, even
// when a test stops early on an ASSERT.
class StartSceneTest : public MenuTest {
 protected:
  ~StartSceneTest() override {
    Application::targetFrameRate = 60;
    Screen::SetSize(1280, 720);
    Screen::sleepTimeout = SleepTimeout::SystemSetting;
  }
  void OpenStart() {
    LoadError err;
    ASSERT_TRUE(engine->scenes().LoadNow("StartScene", &err)) << err.ToString();
    // One frame lets the components start before anything is checked.
    Frames(1);
  }
};

TEST_F(StartSceneTest, TheConsentScreenComesUntilAcceptedAndNeverAgain) {
  // A value the scene must change, so that the 60 checked below is known to come from it.
  Application::targetFrameRate = 0;
  OpenStart();
  EXPECT_TRUE(Shown("UI/Consent"));
  EXPECT_FALSE(Shown("UI/Splash"));
  EXPECT_TRUE(Screen::keepAwake());
  EXPECT_EQ(Application::targetFrameRate, 60);
  Button* accept = ButtonAt("UI/Consent/Frame/Accept");
  // Accept is visible but not interactable until the box is ticked; a tap on it then must store
  // nothing.
  EXPECT_FALSE(accept->interactable);
  Tap("UI/Consent/Frame/Accept");  // not before the box is ticked
  EXPECT_FALSE(engine->prefs().HasKey("Accepted"));
  Tap("UI/Consent/Frame/Agree");
  EXPECT_TRUE(Shown("UI/Consent/Frame/Agree/Box/Tick"));
  EXPECT_TRUE(accept->interactable);
  Tap("UI/Consent/Frame/Accept");
  EXPECT_EQ(engine->prefs().GetInt("Accepted", 0), 1);
  EXPECT_FALSE(Shown("UI/Consent"));
  EXPECT_TRUE(Shown("UI/Splash"));
  // Next time the splash comes at once.
  OpenStart();
  // The same prefs are still in place, so the stored Accepted skips the consent screen on the
  // second load.
  EXPECT_FALSE(Shown("UI/Consent"));
  EXPECT_TRUE(Shown("UI/Splash"));
}

TEST_F(StartSceneTest, TwoTicksPutTheToggleBack) {
  OpenStart();
  Tap("UI/Consent/Frame/Agree");
  Tap("UI/Consent/Frame/Agree");
  EXPECT_FALSE(Shown("UI/Consent/Frame/Agree/Box/Tick"));
  EXPECT_FALSE(ButtonAt("UI/Consent/Frame/Accept")->interactable);
}

// The splash's seventeen seconds, then the loading screen (build index 1) and the menu after it.
TEST_F(StartSceneTest, TheSplashOpensTheLoadingScreenThenTheMenu) {
  // Accepted beforehand, so the seventeen seconds of the splash count from the first frame.
  engine->prefs().SetInt("Accepted", 1);
  OpenStart();
  Seconds(16.9f);
  EXPECT_EQ(engine->activeScene().name(), "StartScene");
  // 16.9 and 0.2 seconds bracket the switch at 17.
  Seconds(0.2f);
  ASSERT_EQ(engine->activeScene().name(), "LoadingScene");
  EXPECT_EQ(engine->scenes().BuildIndexOf("LoadingScene"), 1);
  EXPECT_EQ(engine->scenes().buildList().front(), "StartScene");
  std::vector<std::string> shown;
  // The text is read before each frame, so the first entry is what the loading screen opens with.
  // The limit of 200 frames turns a screen that never finishes into a failure, not an endless
  // loop.
  for (int i = 0; i < 200 && engine->activeScene().name() == "LoadingScene"; ++i) {
    shown.push_back(engine->Find("UI/Percent")->GetComponent<Text>()->text);
    Frames(1);
  }
  EXPECT_EQ(engine->activeScene().name(), "MainMenu");
  EXPECT_EQ(shown.front(), "0 %");
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

TEST_F(StartSceneTest, TheCameraTakesTheScreensRatio) {
  // Set before loading, since the camera takes the ratio as the scene starts. 2340 and 1080 share
  // the factor 180, which gives 13:6.
  Screen::SetSize(2340, 1080);
  OpenStart();
  EXPECT_FLOAT_EQ(Camera::main()->aspect, 13.f / 6.f);
}

TEST(AspectRatioTable, CommonScreenSizes) {
  struct Case {
    int x, y;
    float w, h;
  };
  // Two sizes are not reduced exactly: 1366x768 would be 683:384 and 1170x2532 would be 195:422,
  // but the expected results are the close ratios 233:131 and 61:132, in smaller numbers. The
  // other rows reduce exactly, as 2560x1080 divided by 40 gives 64:27.
  const Case cases[] = {{1920, 1080, 16, 9},  {2340, 1080, 13, 6}, {1080, 1920, 9, 16},
                        {1280, 720, 16, 9},   {1280, 800, 8, 5},   {1024, 768, 4, 3},
                        {2560, 1080, 64, 27}, {1080, 2340, 6, 13}, {1440, 1440, 1, 1},
                        {720, 1280, 9, 16},   {2400, 1080, 20, 9}, {1366, 768, 233, 131},
                        {1080, 1800, 3, 5},   {800, 600, 4, 3},    {1170, 2532, 61, 132}};
  for (const Case& c : cases) {
    Vec2 r = AspectRatio::GetAspectRatio(c.x, c.y);
    EXPECT_EQ(r, (Vec2{c.w, c.h})) << c.x << "x" << c.y << " gave " << r.x << ":" << r.y;
    EXPECT_EQ(AspectRatio::GetAspectRatio(Vec2{float(c.x), float(c.y)}), r);
  }
  // Sizes that are no screen at all still give a ratio.
  EXPECT_EQ(AspectRatio::GetAspectRatio(0, 1080), (Vec2{1, 1}));
  // A zero or negative side gives 1:1, so callers may divide by the result.
  EXPECT_EQ(AspectRatio::GetAspectRatio(1920, -5), (Vec2{1, 1}));
}

TEST_F(EngineTest, AspectRatioLogsOnlyWhenAsked) {
  AspectRatio::GetAspectRatio(1920, 1080);
  EXPECT_TRUE(log->lines.empty());
  AspectRatio::GetAspectRatio(1920, 1080, true);
  EXPECT_TRUE(log->Contains("Aspect ratio is 16:9 (Resolution: 1920x1080)"));
}

struct FitCase {
  int w, h;
  float match;  // afterwards (0.5 before)
};

class FitTest : public EngineTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitTest, TallPhoneScreensScaleWithTheHeight) {
  Screen::SetSize(GetParam().w, GetParam().h);
  GameObject* o = Make("Canvas");
  // Inactive while it is wired up, so that the component starts with canvas1 and isGamePlay
  // already set.
  o->SetActive(false);
  auto* scaler = o->AddComponent<CanvasScaler>();
  scaler->matchWidthOrHeight = 0.5f;
  auto* fit = o->AddComponent<CameraMultiResolution>();
  fit->canvas1 = scaler;  // canvas2 left unset
  fit->isGamePlay = true;
  o->SetActive(true);
  // Start runs within this frame and must cope with the unset canvas2.
  Frames(1);
  EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, GetParam().match);
  EXPECT_TRUE(Screen::keepAwake());
  fit->isGamePlay = false;
  // Start has already had its one automatic run, so it is called by hand to see the other value of
  // the flag.
  fit->Start();
  EXPECT_FALSE(Screen::keepAwake());
  Screen::SetSize(1280, 720);
}

// The width divided by the height decides: 1080/1800 is 0.6 and 1080/1620 about 0.67, and both
// switch to matching the height. 0.56, 0.46 and the landscape 1.78 keep the 0.5 they had.
INSTANTIATE_TEST_SUITE_P(Sizes, FitTest,
                         ::testing::Values(FitCase{1080, 1800, 1}, FitCase{1080, 1920, 0.5f},
                                           FitCase{1080, 1620, 1}, FitCase{1080, 2340, 0.5f},
                                           FitCase{1280, 720, 0.5f}));

TEST(CameraMultiResolutionRatio, RoundsToTwoPlaces) {
  EXPECT_FLOAT_EQ(CameraMultiResolution::RoundedRatio(1080, 1800), 0.6f);
  // 1080/1920 is 0.5625, rounded to 0.56.
  EXPECT_FLOAT_EQ(CameraMultiResolution::RoundedRatio(1080, 1920), 0.56f);
  EXPECT_TRUE(CameraMultiResolution::MatchesHeight(0.6f));
  EXPECT_FALSE(CameraMultiResolution::MatchesHeight(0.56f));
  // A height of zero gives 0 and is never divided by.
  EXPECT_EQ(CameraMultiResolution::RoundedRatio(1080, 0), 0);
}

}  // namespace
}  // namespace wh::test
