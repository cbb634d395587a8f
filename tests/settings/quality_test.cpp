// The renderer's quality preset in the display settings: a row of Low, Medium and High that
// stores the word under "QualityPreset", puts it on the renderer at once and again when the next
// run begins, answers the keys and the gamepad, and falls back to Low on a word it does not know.
// --quality on the command line holds for its run without touching the stored word, and a tool's
// own preset is not undone by the scene it loads.
#include <optional>

#include "platform/render/renderer.h"
#include "settings/game_settings.h"
#include "settings_fixture.h"
#include "support/focus_keys.h"

namespace wh::test {
namespace {

const std::string kQualityPanel = "HUD/PausePanel/SettingsPanel";
const std::string kQualityRow = kQualityPanel + "/Frame/Rows/QualityPreset/Value";

class QualityTest : public SettingsTest {
 protected:
  Quality rendered() { return engine->service<Renderer>().quality(); }
  std::string stored() { return engine->prefs().GetString(Renderer::kQualityPref, "(none)"); }
  SettingsPanel* OpenDisplay() {
    SettingsPanel* panel = OpenPanel();
    panel->ShowSection("Display");
    Frames(2);
    return panel;
  }
  // A run of the game over the data folder's preferences, begun as the game begins one.
  void StartRun(std::optional<Quality> commandLine = std::nullopt) {
    Reset();
    Restart(true);
    SettingsApplier::BeginRun(commandLine);
    Load("true");
    Frames(2);
  }
  void Step(float h, float v) { StepFocus(*engine, h, v); }
  void Press(const char* button) { PressButton(*engine, button); }
  std::string Focused() { return FocusedPath(); }
};

TEST_F(QualityTest, TheRowStoresTheWordAndTheRendererTakesItAtOnceAndInTheNextRun) {
  StartRun();
  SettingsPanel* panel = OpenDisplay();
  EXPECT_EQ(panel->RowText("Quality"), "Low");
  EXPECT_EQ(rendered(), Quality::Low);
  // A click steps to the next preset, round to the first.
  for (auto [word, q] : {std::pair{"Medium", Quality::Medium}, std::pair{"High", Quality::High},
                         std::pair{"Low", Quality::Low}, std::pair{"Medium", Quality::Medium}}) {
    SCOPED_TRACE(word);
    Tap(kQualityRow);
    EXPECT_EQ(panel->RowText("Quality"), word);
    EXPECT_EQ(stored(), word) << "kept as the word";
    EXPECT_EQ(rendered(), q) << "not on the renderer at once";
  }
  StartRun();
  EXPECT_EQ(rendered(), Quality::Medium);
  EXPECT_EQ(OpenDisplay()->RowText("Quality"), "Medium");
}

TEST_F(QualityTest, KeysAndTheGamepadReachTheRowAndCancelCloses) {
  LoadKept();
  OpenPanel();
  Step(0, -1);  // the first key shows the focus where the panel starts it
  ASSERT_EQ(Focused(), kQualityPanel + "/Frame/Tabs/Audio");
  Step(1, 0);
  Step(1, 0);
  ASSERT_EQ(Focused(), kQualityPanel + "/Frame/Tabs/Display");
  Press("Submit");
  Frames(2);
  // Down through the display rows to the preset, never onto the pause panel behind.
  for (int n = 0; n < 12 && Focused() != kQualityRow; ++n) {
    Step(0, -1);
    EXPECT_EQ(Focused().rfind(kQualityPanel + "/", 0), 0u) << Focused();
  }
  ASSERT_EQ(Focused(), kQualityRow);
  Press("Submit");
  EXPECT_EQ(stored(), "Medium");
  EXPECT_EQ(rendered(), Quality::Medium);
  Press("Cancel");
  EXPECT_FALSE(Shown(kQualityPanel));
  EXPECT_TRUE(Shown("HUD/PausePanel"));
}

TEST_F(QualityTest, AStoredWordItDoesNotKnowGivesLowWithOneLine) {
  struct Case {
    const char* word;  // as stored; null: the number 2
    Quality expected;
    const char* said;  // the log line's telling part; null: nothing said
  };
  const Case cases[] = {
      {"High", Quality::High, nullptr},
      {"medium", Quality::Medium, nullptr},
      {"Ultra", Quality::Low,
       "'QualityPreset' = 'Ultra' is not a value it can take (Low, Medium or High); using the "
       "default Low"},
      {"", Quality::Low, "'QualityPreset' = '' is not"},
      {nullptr, Quality::Low,
       "'QualityPreset' is stored as another kind of value; using the default Low"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word ? c.word : "(a number)");
    Reset();
    Restart(true);
    PreferencesStore* p = &engine->prefs();
    p->DeleteAll();
    if (c.word)
      p->SetString("QualityPreset", c.word);
    else
      p->SetInt("QualityPreset", 2);
    p->Flush();
    log->lines.clear();
    StartRun();
    OpenDisplay();  // the scene and the panel read the settings again
    EXPECT_EQ(rendered(), c.expected);
    EXPECT_EQ(Warnings("'QualityPreset'"), c.said ? 1 : 0) << "once, however often it is read";
    if (c.said) {
      EXPECT_EQ(Warnings(c.said), 1);
    }
    // Reading changed nothing stored.
    p = &engine->prefs();
    if (c.word)
      EXPECT_EQ(p->GetString("QualityPreset", "(none)"), c.word);
    else
      EXPECT_EQ(p->GetInt("QualityPreset", -1), 2);
  }
}

TEST_F(QualityTest, TheCommandLineHoldsForItsRunUntilThePlayerPicksOne) {
  Restart(true);
  engine->prefs().SetString("QualityPreset", "Medium");
  engine->prefs().Flush();
  StartRun(Quality::High);
  EXPECT_EQ(rendered(), Quality::High);
  SettingsPanel* panel = OpenDisplay();
  EXPECT_EQ(panel->RowText("Quality"), "High") << "the row shows what is in force";
  panel->Set("FieldOfView", 80);  // another setting changed leaves the word alone
  EXPECT_EQ(stored(), "Medium");
  EXPECT_EQ(rendered(), Quality::High);
  // The next scene of the same run keeps the flag's preset.
  Load("true");
  Frames(2);
  EXPECT_EQ(rendered(), Quality::High);
  EXPECT_EQ(OpenDisplay()->RowText("Quality"), "High");
  EXPECT_EQ(stored(), "Medium");
  // Picking one stores it and it holds from then on.
  panel = OpenDisplay();
  Tap(kQualityRow);
  EXPECT_EQ(panel->RowText("Quality"), "Low");
  EXPECT_EQ(stored(), "Low");
  EXPECT_EQ(rendered(), Quality::Low);
  Load("true");
  Frames(2);
  EXPECT_EQ(rendered(), Quality::Low);
  // And the next run, without the flag, begins with it.
  StartRun();
  EXPECT_EQ(rendered(), Quality::Low);
}

// The benchmarks and house-shots set the preset they measure or draw on the renderer, then load
// a scene whose settings must not put the stored one back.
TEST_F(QualityTest, AToolsOwnPresetOutlastsTheSceneItLoads) {
  Restart(true);
  engine->prefs().SetString("QualityPreset", "Low");
  engine->service<Renderer>().SetQuality(Quality::High, false);
  Load("true");
  Frames(2);
  EXPECT_EQ(rendered(), Quality::High);
  EXPECT_EQ(stored(), "Low");
}

}  // namespace
}  // namespace wh::test
