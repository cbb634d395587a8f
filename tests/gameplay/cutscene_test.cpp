// The story's cutscenes in the test level: what starting and ending each does, skipping, the
// pause, subtitles, bad numbers and references, and timeline files that cannot be read.
#include <filesystem>
#include <fstream>

#include "platform/core/paths.h"
#include "platform/core/scene.h"
#include "platform/input/devices.h"
#include "platform/render/camera.h"
#include "settings/settings_panel.h"
#include "story_fixture.h"
#include "support/focus_keys.h"
#include "world/door.h"

namespace wh::test {
namespace {

// Expected effects of one cutscene. The object's name also leads to its camera, at object/Cam. An
// objective of -1 skips the checks of objective and tick; the Wife case expects objective 10 with
// entry 9 ticked.
struct CutCase {
  const char* name;
  const char* start;  // CutsceneManager operation
  const char* object;
  std::vector<const char*> hidden;  // by the start
  std::vector<const char*> shownAtEnd, hiddenAtEnd;
  int objective = -1, tick = -1;
};

class CutsceneEnds : public StoryTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutsceneEnds, StartHidesTheActorsAndTheEndRunsItsConsequences) {
  const CutCase& c = GetParam();
  LoadStory("true", 0);
  // A value that no case expects, so a 10 or 13 read after the end must have been stored by that
  // end.
  engine->prefs().SetInt("ObjectiveNumber", 3);
  Frames(1);
  // Calls the operation by its name, which lets one test body serve all the rows of the table.
  TypeRegistry::Call(cutscenes, c.start);
  Frames(1);
  // Cutscene numbers count from 0 but the event names count from 1: the intro, number 0, logs
  // Cutscene_Start_1.
  int number = Obj(c.object)->GetComponent<CutsceneCallback>()->cutsceneNumber + 1;
  EXPECT_TRUE(Shown(c.object));
  for (const char* h : c.hidden) EXPECT_FALSE(Shown(h)) << h;
  EXPECT_FALSE(Shown("Enemy/Body"));
  EXPECT_FALSE(Shown("Sound"));
  EXPECT_FALSE(TorchLit());
  EXPECT_EQ(Events("Cutscene_Start_" + std::to_string(number)), 1);
  EXPECT_TRUE(player->lockedMovement);

  float length = Timeline(c.object)->duration();
  EXPECT_GE(length, 10);
  EXPECT_LE(length, 40);
  // Late in the cutscene the player is still held and seen through the cutscene's camera.
  For(length * 0.9);
  EXPECT_TRUE(player->lockedMovement);
  EXPECT_FALSE(Obj("Player/Camera/Eye")->GetComponent<Camera>()->enabled());
  EXPECT_EQ(Camera::main(), Obj(std::string(c.object) + "/Cam")->GetComponent<Camera>());
  // The two waits add up to the length plus 0.1 s. A 20 s cutscene is checked at about 18 s while
  // it still holds the player, then just after 20 s when it must be over.
  For(length * 0.1 + 0.1);
  EXPECT_FALSE(Shown(c.object));
  EXPECT_TRUE(Shown("Sound"));
  EXPECT_TRUE(TorchLit());
  EXPECT_FALSE(player->lockedMovement);
  EXPECT_EQ(Events("Cutscene_End_" + std::to_string(number)), 1);
  for (const char* s : c.shownAtEnd) EXPECT_TRUE(Shown(s)) << s;
  for (const char* h : c.hiddenAtEnd) EXPECT_FALSE(Shown(h)) << h;
  // Only the Wife and Kid rows set an objective; the others keep the default of -1 and skip this.
  if (c.objective >= 0) {
    EXPECT_EQ(engine->prefs().GetInt("ObjectiveNumber", 0), c.objective);
    EXPECT_TRUE(Ticked(c.tick));
  }
  EXPECT_EQ(subtitles->shown(), "");
  EXPECT_EQ(Errors(), 0) << ErrorText();
  EXPECT_EQ(Warnings(), 0) << WarningText();
}

// The enemy's body is expected back after the first three cutscenes. The final one wins the game
// instead, which hides the whole enemy and the player. The naming function makes a failure show
// the row's name rather than its index.
INSTANTIATE_TEST_SUITE_P(
    Story, CutsceneEnds,
    ::testing::Values(CutCase{"Police",
                              "PoliceCutscene",
                              "PoliceCutscene",
                              {"Knife", "PoliceMan"},
                              {"Enemy/Body", "StandingMan"},
                              {"PoliceMan"}},
                      CutCase{
                          "Wife", "WifeCutscene", "WifeCutscene", {}, {"Enemy/Body"}, {}, 10, 9},
                      CutCase{"Kid",
                              "KidCutscene",
                              "KidCutscene",
                              {"Knife", "Kid", "KidMonster"},
                              {"Enemy/Body", "KidMonster2"},
                              {"KidMonster"},
                              13,
                              12},
                      CutCase{"Final",
                              "FinalCutscene",
                              "FinalCutscene",
                              {},
                              {"HUD/GameWinPanel"},
                              {"Player", "Enemy"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoryTest, TheWifesEndStoresHerTriggerAndTheFinalEndWins) {
  LoadStory("true", 0);
  engine->prefs().SetInt("HasSaveGame", 1);
  Frames(1);
  cutscenes->WifeCutscene();
  // Skip runs the end within this call, so the stored trigger can be read on the next line without
  // a frame. The limit of one second applies to the player's key or tap, not to this direct call.
  Timeline("WifeCutscene")->Skip();
  // The default is the opposite of the expected value, so a key that was never written fails the
  // check.
  EXPECT_EQ(engine->prefs().GetString("WifeCutsceneTrigger", "true"), "false");
  cutscenes->FinalCutscene();
  Frames(1);
  Timeline("FinalCutscene")->Skip();
  EXPECT_EQ(engine->prefs().GetInt("HasSaveGame", 1), 0);
  EXPECT_EQ(Events("Escaped"), 1);
}

TEST_F(StoryTest, TheIntroSwapsTheDoorsAndHandsOverToTheObjectivePanel) {
  LoadStory(std::nullopt, -1);
  Frames(1);
  EXPECT_TRUE(Shown("Intro"));
  EXPECT_TRUE(Shown("IntroDoor"));
  EXPECT_FALSE(Shown("LibraryFrame"));
  EXPECT_FALSE(Shown("Sound"));
  EXPECT_FALSE(Shown("Player"));
  EXPECT_FALSE(Shown("HUD/TorchOn"));
  EXPECT_EQ(Events("Cutscene_Start_1"), 1);
  // This wait and the next bracket the end of the intro, which falls about 24 s in: at 23.9 s the
  // objective panel must still be hidden, and 0.2 s later everything must have been handed over.
  For(23.9);
  EXPECT_FALSE(Shown("HUD/MainObjectivePanel"));
  For(0.2);
  EXPECT_FALSE(Shown("Intro"));
  EXPECT_FALSE(Shown("IntroDoor"));
  EXPECT_TRUE(Shown("LibraryFrame"));
  EXPECT_TRUE(Shown("Sound"));
  EXPECT_TRUE(Shown("Player"));
  EXPECT_TRUE(Shown("HUD/MainObjectivePanel"));
  EXPECT_TRUE(TorchLit());
  EXPECT_EQ(Events("Cutscene_End_1"), 1);
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

// One way of skipping one cutscene. The table covers all five cutscenes and both the key and the
// tap.
struct SkipCase {
  const char* name;
  const char* object;
  const char* start;  // null: the intro, started by the gameplay controller
  bool tap;
};
class CutsceneSkip : public StoryTest, public ::testing::WithParamInterface<SkipCase> {};

// A skip before the first second is ignored; after it the end runs once, as if played out.
TEST_P(CutsceneSkip, AfterASecondAKeyOrTapJumpsToTheEndOnce) {
  const SkipCase& c = GetParam();
  // Without a start operation the level is loaded as a new game, where the intro begins by itself.
  // Otherwise it is loaded with a stored game and the cutscene is started by hand.
  LoadStory(c.start ? std::optional<std::string>("true") : std::nullopt, c.start ? 0 : -1);
  Frames(1);
  if (c.start) TypeRegistry::Call(cutscenes, c.start);
  int number = Obj(c.object)->GetComponent<CutsceneCallback>()->cutsceneNumber + 1;
  std::string endLine = "Cutscene_End_" + std::to_string(number);
  Input& in = engine->service<Input>();
  // Holds the key or pointer for one frame and releases it for one frame. The frame after the
  // release lets the second call count as a new press.
  auto press = [&] {
    if (c.tap)
      in.QueuePointer({PointerEvent::Phase::Down, 0, {640, 400}});
    else
      in.SetButtonDown("Skip");
    engine->Frame();
    if (c.tap)
      in.QueuePointer({PointerEvent::Phase::Up, 0, {640, 400}});
    else
      in.SetButtonUp("Skip");
    engine->Frame();
  };
  // The first press comes about half a second in and must do nothing. Its two frames and the 0.6 s
  // wait then bring the cutscene to roughly 1.15 s, where the hint is up and a press counts.
  For(0.5);
  press();
  EXPECT_TRUE(Shown(c.object));
  EXPECT_FALSE(Shown("Subtitles/SkipHint"));
  For(0.6);
  EXPECT_TRUE(Shown("Subtitles/SkipHint"));
  press();
  EXPECT_FALSE(Shown(c.object));
  EXPECT_FALSE(Shown("Subtitles/SkipHint"));
  EXPECT_EQ(log->Count(endLine), 1);
  EXPECT_TRUE(TorchLit());
  EXPECT_EQ(subtitles->shown(), "");
  // No cutscene may last longer than 40 s, so a timeline that was still running after the skip
  // would reach its own end within this wait and log the line a second time.
  For(40);
  EXPECT_EQ(log->Count(endLine), 1);
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

INSTANTIATE_TEST_SUITE_P(
    Story, CutsceneSkip,
    ::testing::Values(SkipCase{"IntroByKey", "Intro", nullptr, false},
                      SkipCase{"PoliceByTap", "PoliceCutscene", "PoliceCutscene", true},
                      SkipCase{"WifeByKey", "WifeCutscene", "WifeCutscene", false},
                      SkipCase{"KidByKey", "KidCutscene", "KidCutscene", false},
                      SkipCase{"FinalByTap", "FinalCutscene", "FinalCutscene", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoryTest, TheWifesEndRunsOnceWhenSkipped) {
  LoadStory("true", 0);
  Frames(1);
  cutscenes->WifeCutscene();
  // Lets the cutscene get under way before the skip. Its end must start the next task once, not
  // once for the skip and again for the stop.
  For(2);
  Timeline("WifeCutscene")->Skip();
  EXPECT_EQ(Events("Task_11_Start"), 1);
}

TEST_F(StoryTest, ThePauseHoldsACutsceneAndItsSkip) {
  LoadStory("true", 0);
  Frames(1);
  cutscenes->PoliceCutscene();
  // Two seconds are past the point where skipping is allowed, so only the pause can be what blocks
  // the skip below.
  For(2);
  double at = Timeline("PoliceCutscene")->time;
  gc->PauseGame();
  // The button goes down while paused and is never released. It must not end the cutscene during
  // the 120 paused frames, and the timeline must go on after the resume with the button still
  // down.
  engine->service<Input>().SetButtonDown("Skip");
  Frames(120);
  EXPECT_NEAR(Timeline("PoliceCutscene")->time, at, 1e-6);
  EXPECT_TRUE(Shown("PoliceCutscene"));
  gc->PauseGame();
  For(1);
  // One second of play should add about 1 to the timeline's time; the margin of 0.1 leaves room
  // for the frames at either end.
  EXPECT_GT(Timeline("PoliceCutscene")->time, at + 0.9);
}

struct PauseKeyCase {
  const char* name;
  const char* object;
  const char* start;   // null: the intro of a first game, under which the in-game UI is hidden
  const char* rebind;  // null: the default bindings; else the key the pause is moved to
  bool pad;            // the gamepad's Start instead of a key
};
class CutscenePauseKey : public StoryTest, public ::testing::WithParamInterface<PauseKeyCase> {};

// The pause key pauses a playing cutscene with the pause panel on screen and holds its timeline;
// pressed again it resumes. It is never taken for a skip.
TEST_P(CutscenePauseKey, PausesAndResumesAPlayingCutscene) {
  const PauseKeyCase& c = GetParam();
  LoadStory(c.start ? std::optional<std::string>("true") : std::nullopt, c.start ? 0 : -1);
  InputDevices& devices = engine->service<InputDevices>();
  if (c.rebind) {
    // Edits a copy of the current bindings and hands the whole set back, so the other buttons keep
    // their keys. The new key replaces the old list, so Escape no longer pauses in that case.
    Bindings b = devices.bindings();
    for (ButtonBinding& k : b.buttons)
      if (k.name == "Pause") k.keys = {c.rebind};
    devices.SetBindings(b);
  }
  Frames(1);
  if (c.start) TypeRegistry::Call(cutscenes, c.start);
  // Noted before the pause, because the panel lies under the HUD: pausing must make the HUD
  // visible even when the cutscene hid it, and resuming must bring back the state recorded here.
  bool hudHidden = !Shown("HUD");
  EXPECT_EQ(hudHidden, c.start == nullptr);
  // Past the first second, so a press wrongly taken for a skip would really end the cutscene and
  // be noticed.
  For(2);
  TimelinePlayer* timeline = Timeline(c.object);
  // Hands SDL events straight to the input devices, so the test covers the path from a raw key or
  // pad button through the bindings to the pause.
  auto press = [&] {
    SDL_Event e{};
    if (c.pad) {
      e.type = SDL_CONTROLLERBUTTONDOWN;
      e.cbutton.button = SDL_CONTROLLER_BUTTON_START;
    } else {
      e.type = SDL_KEYDOWN;
      e.key.keysym.scancode = SDL_GetScancodeFromName(c.rebind ? c.rebind : "Escape");
    }
    devices.HandleSdlEvent(e);
    Frames(1);
    // Only the type changes for the release; the key or button set above stays in the event, so
    // the release matches the press.
    e.type = c.pad ? SDL_CONTROLLERBUTTONUP : SDL_KEYUP;
    devices.HandleSdlEvent(e);
    Frames(1);
  };
  double at = timeline->time;
  press();
  ASSERT_TRUE(gc->pause) << "the pause key did not pause the cutscene";
  EXPECT_TRUE(Shown("HUD/PausePanel"));
  if (hudHidden) {
    EXPECT_FALSE(Shown("HUD/TorchOn")) << "the panel alone shows over the intro";
  }
  Frames(120);
  // The time was read before the press, so a frame of play may still have been added. The
  // tolerance of 0.05 s allows for about three frames at 60 per second, far below the two seconds
  // waited.
  EXPECT_NEAR(timeline->time, at, 0.05);
  // Read again while paused, so the check after the resume measures only the play that follows it.
  double held = timeline->time;
  press();
  EXPECT_FALSE(gc->pause);
  EXPECT_FALSE(Shown("HUD/PausePanel"));
  EXPECT_EQ(Shown("HUD"), !hudHidden) << "the in-game UI is as the cutscene had it";
  For(1);
  EXPECT_TRUE(Shown(c.object)) << "taken for a skip";
  EXPECT_GT(timeline->time, held + 0.9);
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

INSTANTIATE_TEST_SUITE_P(
    Story, CutscenePauseKey,
    ::testing::Values(PauseKeyCase{"IntroByEscape", "Intro", nullptr, nullptr, false},
                      PauseKeyCase{"IntroByPadStart", "Intro", nullptr, nullptr, true},
                      PauseKeyCase{"PoliceByEscape", "PoliceCutscene", "PoliceCutscene", nullptr,
                                   false},
                      PauseKeyCase{"KidByRemappedP", "KidCutscene", "KidCutscene", "P", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Esc is Cancel and Pause at once: over the pause panel it closes the settings only, and the
// next Esc resumes.
TEST_F(StoryTest, EscapeClosesTheSettingsOverThePausePanelAndTheGameStaysPaused) {
  LoadStory();
  Frames(2);
  TapKey(*engine, SDL_SCANCODE_ESCAPE);
  ASSERT_TRUE(gc->pause);
  // The settings lie inside the pause panel, so they can only be seen while the game is paused.
  // They are opened by operation name, as a button binding would do it.
  GameObject* settings = Obj("HUD/PausePanel/SettingsPanel");
  TypeRegistry::Call(settings->GetComponent<SettingsPanel>(), "Open");
  Frames(1);
  ASSERT_TRUE(Shown("HUD/PausePanel/SettingsPanel"));
  TapKey(*engine, SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(Shown("HUD/PausePanel/SettingsPanel"));
  // The same key press closed the settings, so both the flag and the panel are checked to show
  // that it did not reach the pause as well.
  EXPECT_TRUE(gc->pause);
  EXPECT_TRUE(Shown("HUD/PausePanel"));
  TapKey(*engine, SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(gc->pause);
  EXPECT_FALSE(Shown("HUD/PausePanel"));
}

// The same in the house a new game opens: its intro hides the in-game UI that carries the key.
TEST_F(StoryTest, TheHousesIntroPausesByThePauseKeyAndHoldsHer) {
  // With a fill rate of zero no interstitial is served, so no ad can stop the clock during the
  // intro. The setting is changed only while the mediation has not been initialized.
  if (AdMediation& ads = engine->service<AdMediation>(); !ads.initialized())
    ads.settings.interstitial.fillRate = 0;
  MainMenu::i = -1;
  LoadError err;
  ASSERT_TRUE(engine->scenes().LoadNow("House", &err)) << err.ToString();
  // The shipped scene was loaded directly, not through the fixture's loader, so the controller has
  // to be looked up again before it is used.
  gc = Obj("Game")->GetComponent<GameControll>();
  Frames(2);
  ASSERT_TRUE(Shown("Intro"));
  ASSERT_FALSE(Shown("HUD"));
  EXPECT_TRUE(gc->enemy->held());
  auto escape = [&] { TapKey(*engine, SDL_SCANCODE_ESCAPE); };
  For(2);
  TimelinePlayer* intro = Timeline("Intro");
  double at = intro->time;
  escape();
  ASSERT_TRUE(gc->pause);
  EXPECT_TRUE(Shown("HUD/PausePanel"));
  Frames(60);
  EXPECT_NEAR(intro->time, at, 0.05);
  escape();
  EXPECT_FALSE(gc->pause);
  // Pausing made the hidden HUD visible for the panel; resuming must hide it again while the intro
  // plays on.
  EXPECT_FALSE(Shown("HUD"));
  For(1);
  EXPECT_TRUE(Shown("Intro"));
  EXPECT_GT(intro->time, at + 0.9);
  // The enemy is held as long as the intro runs. Ending it must release her, or she would stand
  // still for the rest of the game.
  Timeline("Intro")->Skip();
  Frames(1);
  EXPECT_FALSE(gc->enemy->held());
}

// She is after the player, in reach, when a cutscene starts: during it she neither moves, hears,
// sees nor kills; after its end (or its skip) she goes on from where she was.
TEST_F(StoryTest, ACutsceneHoldsHerChaseAndSheGoesOnAfterIt) {
  // Loads the level afresh for each way of ending, so that the kill at the end of the first pass
  // does not carry over into the second.
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "skipped" : "played out");
    LoadStory("true", 0);
    Frames(1);
    Vec3 me = player->transform().position();
    // Puts her three units from the player along x and turns her toward negative x, which is
    // straight at the player. Without the hold she would reach the player well within the
    // cutscene.
    enemy->transform().SetPosition({me.x + 3, 0, me.z});
    enemy->transform().SetRotation(LookRotation(Vec3{-1, 0, 0}));
    Frames(2);
    enemy->seePlayer = enemy->chasePlayer = true;
    // Zero serves as a marker. If she reacted to the call made during the cutscene, this point
    // would be replaced and the check below would fail.
    enemy->lastSawPoint = Vec3::zero();
    Frames(1);
    cutscenes->PoliceCutscene();
    Frames(1);
    ASSERT_TRUE(enemy->held());
    Vec3 she = enemy->transform().position();
    enemy->CallEnemy(me + Vec3{0, 0, 2});
    // The played-out pass waits 10 s here and 13 s more below, 23 s in all, by which time the
    // cutscene must be over. The skipped pass waits 3 s, well past the first second.
    For(skip ? 3 : 10);
    EXPECT_EQ(enemy->catchPlayerState, 0) << "a kill during the cutscene";
    EXPECT_LT(Distance(enemy->transform().position(), she), 1e-3f) << "she moved";
    EXPECT_EQ(enemy->lastSawPoint, Vec3::zero()) << "she heard";
    EXPECT_TRUE(enemy->chasePlayer) << "her chase ran out meanwhile";
    if (skip)
      Timeline("PoliceCutscene")->Skip();
    else
      For(13);
    Frames(1);
    ASSERT_FALSE(Shown("PoliceCutscene"));
    EXPECT_FALSE(enemy->held());
    // She comes on again and has the player.
    for (int f = 0; f < 600 && enemy->catchPlayerState == 0; ++f) Frames(1);
    // The loop above gives her at most 600 frames, ten seconds at 60 per second, and stops early
    // once she has caught the player. A state still at 0 means that the hold was not lifted
    // properly.
    EXPECT_NE(enemy->catchPlayerState, 0) << "she does not behave again after the cutscene";
  }
}

// Each cutscene ends in black; the game comes back under it, not a black screen for good.
TEST_F(StoryTest, NoCutsceneLeavesTheScreenBlackAfterItsEnd) {
  // Each name is both the manager's operation and the scene object. The trailing underscore keeps
  // the array from hiding the fixture's cutscenes pointer, which the loop also needs.
  const char* cutscenes_[] = {"PoliceCutscene", "WifeCutscene", "KidCutscene", "FinalCutscene"};
  for (bool skip : {false, true})
    for (const char* name : cutscenes_) {
      SCOPED_TRACE(std::string(name) + (skip ? " skipped" : " played out"));
      LoadStory("true", 0);
      Frames(1);
      TypeRegistry::Call(cutscenes, name);
      // Thirty seconds must be enough for these cutscenes to end by themselves; the assertion
      // below fails if one is still showing.
      For(skip ? 2 : 30);
      if (skip) Timeline(name)->Skip();
      Frames(1);
      ASSERT_FALSE(Shown(name));
      EXPECT_LT(Obj("Subtitles/CutsceneFade")->GetComponent<CanvasGroup>()->alpha, 0.01f);
      EXPECT_EQ(Obj("HUD")->GetComponent<CanvasGroup>()->alpha, 1.f);
    }
  // The intro hands over to the game's own fade.
  LoadStory(std::nullopt, -1);
  Frames(1);
  For(30);
  ASSERT_FALSE(Shown("Intro"));
  EXPECT_LT(Obj("Subtitles/CutsceneFade")->GetComponent<CanvasGroup>()->alpha, 0.01f);
}

// Every shipped cutscene, the house's own included: a fade to black ends on its last key back at
// clear, so the game comes back under it.
TEST(TimelineFiles, EveryCutsceneFadeEndsClear) {
  namespace fs = std::filesystem;
  int fades = 0;
  for (auto& e : fs::directory_iterator(fs::path(WH_SOURCE_DIR) / "assets" / "timelines")) {
    SCOPED_TRACE(e.path().filename().string());
    LoadError err;
    auto doc = JsonDocument::Load(e.path().string(), &err);
    ASSERT_TRUE(doc) << err.ToString();
    // Looks only at tracks that drive the fade overlay and takes the last key's value, which is
    // what the overlay is left with. Tracks without a target read as an empty string and are
    // passed over.
    for (const auto& track : doc->root.at("tracks"))
      if (track.value("target", "") == "Subtitles/CutsceneFade") {
        ++fades;
        EXPECT_LT(track.at("keys").back().at("value").get<float>(), 0.01f);
      }
  }
  // Keeps the test from passing without checking anything, for instance if the overlay were
  // renamed and no track matched.
  EXPECT_GE(fades, 6);
}

TEST_F(StoryTest, SubtitlesShowEachLineOnADarkBackingUnlessSwitchedOff) {
  LoadStory("true", 0);
  Frames(1);
  cutscenes->PoliceCutscene();
  For(1.5);
  EXPECT_EQ(subtitles->shown(),
            "POLICE MAN: Police! Is anyone here? We had a call from this address.");
  EXPECT_TRUE(Shown("Subtitles/Backing"));
  EXPECT_EQ(Obj("Subtitles/Backing/Line")->GetComponent<Text>()->text, subtitles->shown());
  For(2.6);  // between two lines
  EXPECT_FALSE(Shown("Subtitles/Backing"));
  // Switched off in the pause panel: the next line is not shown; bigger text when on again.
  gc->PauseGame();
  // The switch sits in the pause panel, so the game has to be paused before it can be tapped. The
  // tap must update both the stored setting and the label.
  Tap("HUD/PausePanel/Frame/Subtitles/Switch");
  EXPECT_EQ(engine->prefs().GetInt("Subtitles", 1), 0);
  EXPECT_EQ(Obj("HUD/PausePanel/Frame/Subtitles/Switch/Label")->GetComponent<Text>()->text, "Off");
  gc->PauseGame();
  For(1);
  EXPECT_FALSE(Shown("Subtitles/Backing"));
  engine->prefs().SetInt("Subtitles", 1);
  engine->prefs().SetFloat("SubtitleScale", 1.5f);
  // The two preferences were written directly, not through the panel, so the display is told to
  // read them again. The line then playing must appear at once, without waiting for the next one.
  subtitles->Refresh();
  EXPECT_TRUE(Shown("Subtitles/Backing"));
  // 39 is the line's normal size of 26 times the stored scale of 1.5.
  EXPECT_EQ(Obj("Subtitles/Backing/Line")->GetComponent<Text>()->fontSize, 39);
  Timeline("PoliceCutscene")->Skip();
  EXPECT_EQ(subtitles->shown(), "");
  EXPECT_FALSE(Shown("Subtitles/Backing"));
}

// Every spoken line of every cutscene has its subtitle, and each lasts 10 to 40 s.
TEST_F(StoryTest, EveryCutsceneHasItsLinesAndLength) {
  LoadStory("true", 0);
  for (const char* name :
       {"Intro", "PoliceCutscene", "WifeCutscene", "KidCutscene", "FinalCutscene"}) {
    TimelinePlayer* t = Timeline(name);
    EXPECT_GE(t->duration(), 10) << name;
    EXPECT_LE(t->duration(), 40) << name;
    int lines = 0;
    // Reads the loaded tracks without playing them. Each subtitle span needs text and at least 1.5
    // s on screen, long enough to be read.
    for (auto& track : t->tracks)
      if (track.type == TimelineTrackType::Subtitle)
        for (auto& span : track.spans) {
          EXPECT_FALSE(span.text.empty()) << name;
          EXPECT_GE(span.end - span.start, 1.5f) << name << ": " << span.text;
          ++lines;
        }
    EXPECT_GE(lines, 4) << name;
  }
}

TEST_F(StoryTest, ANumberOutsideZeroToFourIsOneLineAndStillEnds) {
  LoadStory("true", 0);
  Frames(1);
  auto* cb = Obj("PoliceCutscene")->GetComponent<CutsceneCallback>();
  cb->cutsceneNumber = 7;
  // Activates the object itself instead of calling the manager, so the callback has to work with
  // the changed number alone.
  Obj("PoliceCutscene")->SetActive(true);
  Timeline("PoliceCutscene")->Skip();
  EXPECT_FALSE(Shown("PoliceCutscene"));
  // Both the start and the end meet the bad number, yet only one line may be logged. The common
  // part of the end, sound and torch, must still run.
  EXPECT_EQ(log->Count("cutscene number 7 is not 0 to 4"), 1);
  EXPECT_FALSE(Shown("StandingMan"));  // no end operation
  EXPECT_TRUE(Shown("Sound"));
  EXPECT_TRUE(TorchLit());
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

TEST_F(StoryTest, AMissingActorIsOneLineAndTheCutsceneStillEnds) {
  LoadStory("true", 0);
  Frames(1);
  // Two cutscenes run without this reference. It may be reported only once, and the later steps of
  // both ends, the standing man and objective 13, must still happen.
  cutscenes->velda.reset();
  cutscenes->PoliceCutscene();
  Timeline("PoliceCutscene")->Skip();
  cutscenes->KidCutscene();
  Timeline("KidCutscene")->Skip();
  EXPECT_EQ(log->Count("'velda' is not set"), 1);
  EXPECT_TRUE(Shown("StandingMan"));
  EXPECT_EQ(engine->prefs().GetInt("ObjectiveNumber", 0), 13);
  // A scene without the escape's cutscene still wins at the escape.
  cutscenes->finalCutscene.reset();
  // With no cutscene to play there is nothing to skip or wait for: the call itself must lead to
  // the win, and the missing reference must not count as an error.
  cutscenes->FinalCutscene();
  EXPECT_EQ(log->Count("'finalCutscene' is not set"), 1);
  EXPECT_TRUE(Shown("HUD/GameWinPanel"));
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

// A timeline file with a broken track is refused with its file, line and field; the cutscene
// then has no tracks, ends at once and the game goes on.
TEST(TimelineFiles, ABrokenTrackIsRefusedWithFileLineAndField) {
  TempDir assets;
  std::filesystem::create_directories(assets.path() + "/timelines");
  std::ofstream(assets.path() + "/timelines/Broken.timeline.json")
      << "// a cutscene\n{ \"tracks\": [\n  { \"type\": \"activation\", \"target\": \".\" },\n"
         "  { \"type\": \"subtitel\", \"spans\": [] } ] }\n";
  auto log = std::make_shared<MemorySink>();
  Log::SetStderr(false);
  Log::AddSink(log);
  {
    // The engine lives in an inner scope, so it is destroyed while the log sink is still attached.
    EngineOptions o;
    o.assetsDir = assets.path();
    Engine e(o);
    LoadError err;
    auto doc = JsonDocument::Parse(
        R"({ "objects": [ { "name": "Cut", "active": false, "components": [
             { "type": "TimelinePlayer", "tracks": "Broken" } ] } ] })",
        "inline", &err);
    ASSERT_TRUE(doc);
    // The refused file is only logged; the object is still created, with a player that has no
    // tracks.
    ASSERT_TRUE(e.scenes().Instantiate(*doc, &err)) << err.ToString();
    EXPECT_EQ(log->Count("Broken.timeline.json:4: /tracks/1/type: expected one of"), 1)
        << (log->lines.empty() ? "" : log->lines.back().text);
    auto* t = e.Find("Cut")->GetComponent<TimelinePlayer>();
    EXPECT_TRUE(t->tracks.empty());
    bool ended = false;
    // Added while the object is still inactive, because an empty timeline ends almost as soon as
    // it is activated. The flag records that it reached its end and was not merely stopped.
    t->stopped.Add([&](TimelinePlayer& p) { ended = p.reachedEnd(); });
    e.Find("Cut")->SetActive(true);
    e.RunFrames(2);
    EXPECT_TRUE(ended);
    // Missing files and names that are paths are refused the same way.
    auto doc2 = JsonDocument::Parse(
        R"({ "objects": [ { "name": "Cut2", "components": [
             { "type": "TimelinePlayer", "playOnAwake": false, "tracks": "Gone" } ] } ] })",
        "inline", &err);
    ASSERT_TRUE(e.scenes().Instantiate(*doc2, &err));
    EXPECT_EQ(log->Count("Gone.timeline.json"), 1);
    auto doc3 = JsonDocument::Parse(
        R"({ "objects": [ { "components": [ { "type": "TimelinePlayer", "tracks": "../x" } ] } ] })",
        "inline", &err);
    // Unlike a missing file, a name that is a path fails the whole instantiation, and the error
    // names the field.
    EXPECT_FALSE(e.scenes().Instantiate(*doc3, &err));
    EXPECT_NE(err.ToString().find("/tracks"), std::string::npos) << err.ToString();
  }
  // Sinks and the stderr switch are global to the log, so both are put back for the tests that
  // follow.
  Log::RemoveSink(log);
  Log::SetStderr(true);
}

}  // namespace
}  // namespace wh::test
