// The settings panel at a desktop window and at a phone held upright: every row of every section
// inside the frame, none over another, none over the tabs or the buttons at the bottom. With
// WAKEHOUSE_SHOTS set (a folder), each section is also drawn there as a PNG to look at.
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "platform/render/windowed.h"
#include "platform/ui/slider.h"
#include "settings_fixture.h"

namespace wh::test {
namespace {

struct Size {
  int w, h;
  const char* name;
};

bool Inside(const Rect& in, const Rect& r) {
  return r.x >= in.x - 0.5f && r.y >= in.y - 0.5f && r.x + r.width <= in.x + in.width + 0.5f &&
         r.y + r.height <= in.y + in.height + 0.5f;
}
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width - 0.5f && b.x < a.x + a.width - 0.5f && a.y < b.y + b.height - 0.5f &&
         b.y < a.y + a.height - 0.5f;
}

class PanelTest : public SettingsTest {};

TEST_F(PanelTest, EverySectionFitsADesktopWindowAndAPortraitPhone) {
  const char* shots = std::getenv("WAKEHOUSE_SHOTS");
  for (Size s : {Size{1280, 720, "1280x720"}, Size{1080, 2340, "1080x2340"}}) {
    SCOPED_TRACE(s.name);
    LoadKept();
    UISystem::SetScreenSize(s.w, s.h);
    SettingsPanel* panel = OpenPanel();
    const std::string base = "HUD/PausePanel/SettingsPanel/Frame";
    for (const char* section : SettingsPanel::kSections) {
      SCOPED_TRACE(section);
      panel->ShowSection(section);
      Frames(3);  // built, laid out, sliders started
      Rect frame = Obj(base)->GetComponent<RectTransform>()->screenRect();
      EXPECT_TRUE(Inside(Rect{0, 0, float(s.w), float(s.h)}, frame));
      std::vector<Rect> taken;
      for (const char* fixed : {"Tabs/Audio", "Tabs/Controls", "Tabs/Display", "Tabs/Accessibility",
                                "Back", "Message", "Title"})
        taken.push_back(Obj(base + "/" + fixed)->GetComponent<RectTransform>()->screenRect());
      Transform& rows = Obj(base + "/Rows")->transform;
      ASSERT_GT(rows.childCount(), 2);
      for (int i = 0; i < rows.childCount(); ++i) {
        GameObject* row = rows.GetChild(i)->gameObject();
        Rect r = row->GetComponent<RectTransform>()->screenRect();
        EXPECT_TRUE(Inside(frame, r)) << row->name;
        for (const Rect& t : taken) EXPECT_FALSE(Overlap(t, r)) << row->name;
        // Its label and its controls lie within it.
        for (int c = 0; c < row->transform.childCount(); ++c) {
          auto* part = row->transform.GetChild(c)->gameObject()->GetComponent<RectTransform>();
          EXPECT_TRUE(Inside(r, part->screenRect()))
              << row->name << "/" << part->gameObject()->name;
        }
        taken.push_back(r);
      }
      if (shots && *shots) {
        std::filesystem::create_directories(shots);
        std::string path = fmt::format("{}/{}_{}.png", shots, section, s.name);
        EXPECT_TRUE(WriteOffscreenScreenshot(*engine, path, s.w, s.h)) << path;
      }
    }
  }
}

TEST_F(PanelTest, ControlsShowTheSettingsInForceAndChangeThemOnAClick) {
  LoadKept();
  SettingsPanel* panel = OpenPanel();
  Frames(2);
  EXPECT_EQ(panel->RowText("Master volume"), "100 %");
  panel->ShowSection("Display");
  Frames(2);
  EXPECT_EQ(panel->RowText("Frame rate limit"), "60");
  Tap("HUD/PausePanel/SettingsPanel/Frame/Rows/FrameRateCap/Value");
  EXPECT_EQ(panel->RowText("Frame rate limit"), "120");
  EXPECT_EQ(Application::targetFrameRate, 120);
  Tap("HUD/PausePanel/SettingsPanel/Frame/Rows/FrameRateCap/Value");
  EXPECT_EQ(panel->RowText("Frame rate limit"), "Unlimited");
  EXPECT_EQ(engine->prefs().GetInt("FrameRateCap", -1), 0);
  Tap("HUD/PausePanel/SettingsPanel/Frame/Rows/Fullscreen/Value");
  EXPECT_EQ(panel->RowText("Fullscreen"), "On");
  EXPECT_TRUE(Screen::fullScreen);
  // Back closes it over the pause panel, which stays.
  Tap("HUD/PausePanel/SettingsPanel/Frame/Back");
  EXPECT_FALSE(Shown("HUD/PausePanel/SettingsPanel"));
  EXPECT_TRUE(Shown("HUD/PausePanel"));
}

}  // namespace
}  // namespace wh::test
