// The objective chain on screen: ticks, the objective text and its analytics event, the first
// update after 7.5 s, the typewriters (in real time, so also while paused), the task list's
// "Hint" and "Back", and hints unlocked by a rewarded video of the local test-ad network.
#include <gtest/gtest.h>

#include <sstream>

#include "gameplay/hint_with_watch_video.h"
#include "gameplay/main_objective_typer.h"
#include "platform/audio/audio_source.h"
#include "services/ad_mediation.h"
#include "services/analytics_service.h"
#include "services/rewarded_video_button.h"
#include "services/test_ad_card.h"
#include "world/world_level.h"

namespace wh::test {
namespace {

// Points the analytics store into the test's own data folder, where LastEvent reads it back.
// WorldTest::SetUp has to run first. The tests drive the level's objectives and hints through
// stored preferences, and most write those before the first frame so the start-up code sees them.
class ObjectivesTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    AnalyticsService::Get().SetStorePath(data.path() + "/analytics.db");
  }
  std::vector<bool> Ticks() {
    std::vector<bool> out;
    for (int i = 0; i < kTasks; ++i) out.push_back(level->Tick(i)->activeSelf());
    return out;
  }
  // The flush comes first because PrintAnalytics is handed the folder and not the service: an
  // event not yet written out would be missed.
  std::string LastEvent() {
    AnalyticsService::Get().Flush();
    std::ostringstream out;
    PrintAnalytics(data.path(), 1, out);
    return out.str();
  }
  // Builds the controls with the task list closed. ObjectsToEnable stays empty; a test that cares
  // about it fills it in before running a frame.
  HintWithWatchVideo* TaskListControls() {
    GameObject* o = Make("TaskListControls");
    auto* c = o->AddComponent<HintWithWatchVideo>();
    c->hintPanel = Make("TaskListPanel");
    c->hintPanel->SetActive(false);
    c->ac = Make("Typing")->AddComponent<AudioSource>();
    return c;
  }
};

// The objective is the stored number, counted from 0, and ticked lists the task indices expected
// to show a tick. A null hammer leaves the key absent, which is a different case from storing
// "false" though both must give the same ticks.
struct TickCase {
  int objective;
  const char* hammer;  // nullptr: never written
  std::vector<int> ticked;
};
class TickRules : public ObjectivesTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TickRules, EveryEarlierTaskIsTickedButTheHammersFollowsItsKey) {
  const TickCase& c = GetParam();
  prefs().SetInt("ObjectiveNumber", c.objective);
  if (c.hammer) prefs().SetString("HammerPicked", c.hammer);
  Frames(1);
  // Called directly, so the test does not have to wait for the delayed first update.
  level->objectives->UpdateObjective();
  std::vector<bool> want(kTasks, false);
  for (int i : c.ticked) want[i] = true;
  EXPECT_EQ(Ticks(), want);
  EXPECT_EQ(level->objectives->objectiveText->text, "Task " + std::to_string(c.objective));
  EXPECT_TRUE(level->objectives->objectivePanel->activeSelf());
  // The event counts from 1 while the text counts from 0: objective 3 reads "Task 3" and logs
  // "Task_4_Start".
  EXPECT_NE(LastEvent().find("Task_" + std::to_string(c.objective + 1) + "_Start"),
            std::string::npos);
}

// Task 1 is the hammer's. At objective 3 tasks 0 and 2 are ticked regardless, and task 1 joins
// them when the key is "true". At objective 1 the key changes nothing, since task 1 is not yet an
// earlier task.
INSTANTIATE_TEST_SUITE_P(
    Chain, TickRules,
    ::testing::Values(TickCase{0, nullptr, {}}, TickCase{3, nullptr, {0, 2}},
                      TickCase{3, "false", {0, 2}}, TickCase{3, "true", {0, 1, 2}},
                      TickCase{1, "true", {0}},
                      TickCase{15, "true", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}}));

TEST_F(ObjectivesTest, ABadObjectiveNumberIsOneLineAndKeepsTheText) {
  prefs().SetInt("ObjectiveNumber", 2);
  Frames(1);
  level->objectives->UpdateObjective();
  prefs().SetInt("ObjectiveNumber", 40);
  level->objectives->UpdateObjective();
  EXPECT_EQ(log->Count("objective 40 is beyond the task list"), 1);
  EXPECT_EQ(level->objectives->objectiveText->text, "Task 2");
  // The ticks still follow the bad number even though the text does not: 15 is below 40, so its
  // tick is shown.
  EXPECT_TRUE(level->Tick(15)->activeSelf());
  EXPECT_EQ(Errors(), 0);
}

TEST_F(ObjectivesTest, TheFirstUpdateComesSevenAndAHalfSecondsAfterTheStart) {
  Frames(1);
  engine->timeScale = 0;  // scaled time: a pause holds it
  // More than the 7.5 s delay in real time, yet none of it counts while the time scale is 0.
  Seconds(8);
  EXPECT_FALSE(level->objectives->objectivePanel->activeSelf());
  engine->timeScale = 1;
  // With the 0.3 s after it this brackets the delay: still hidden at about 7.3 s, shown by about
  // 7.6 s.
  Seconds(7.3f);
  EXPECT_FALSE(level->objectives->objectivePanel->activeSelf());
  Seconds(0.3f);
  EXPECT_TRUE(level->objectives->objectivePanel->activeSelf());
  EXPECT_EQ(level->objectives->objectiveText->text, "Task 0");
}

TEST_F(ObjectivesTest, AnUnlockedHintShowsItsReplayButtonFromTheStart) {
  prefs().SetString("Hint4", "true");
  // Any stored value other than "true" leaves the hint locked, so task 5 keeps its video button.
  prefs().SetString("Hint5", "yes");
  Frames(1);
  auto& tasks = level->hints->AllTaskContainer;
  EXPECT_FALSE(tasks[4].watchVideo->activeSelf());
  EXPECT_TRUE(tasks[4].watchVideoDone->activeSelf());
  EXPECT_TRUE(tasks[5].watchVideo->activeSelf());
  EXPECT_EQ(tasks[7].taskText->text, "Task 7");
}

TEST_F(ObjectivesTest, TheMainObjectiveIsTypedInRealTimeThenOkShows) {
  for (std::string text : {std::string("Get out"), std::string()}) {
    GameObject* panel = Make("MainObjective");
    auto* typer = panel->AddComponent<MainObjectiveTyper>();
    typer->objectiveText = Make("Text", panel)->AddComponent<Text>();
    typer->objectiveText->text = "placeholder";
    typer->objectiveTextDialogue = text;
    typer->ac = Make("Typing", panel)->AddComponent<AudioSource>();
    typer->btnOk = Make("OK", panel);
    typer->btnOk->SetActive(false);
    engine->timeScale = 0;  // typed while paused
    // Typing begins after a short wait, and until then the old text stays in place.
    Seconds(0.45f);
    EXPECT_EQ(typer->objectiveText->text, "placeholder") << text;
    Seconds(0.15f);
    // About 0.525 s for an empty objective; a longer one is still being typed.
    EXPECT_EQ(typer->btnOk->activeSelf(), text.empty()) << text;
    // At about 0.6 s "Get out" must have fewer than its 7 characters. For the empty objective the
    // limit is raised to 1, because no size is below 0; it then demands an empty text.
    EXPECT_LT(typer->objectiveText->text.size(), std::max<size_t>(text.size(), 1)) << text;
    Seconds(0.5f);
    EXPECT_TRUE(typer->btnOk->activeSelf()) << text;
    EXPECT_EQ(typer->objectiveText->text, text);
    EXPECT_FALSE(typer->ac->isPlaying());
    // Clears this round's panel, and the frame lets the removal happen before the next one is
    // built.
    engine->Destroy(panel);
    Frames(1);
  }
}

TEST_F(ObjectivesTest, ASecondHintStopsTheFirstAndIsTypedInstead) {
  auto& tasks = level->hints->AllTaskContainer;
  tasks[2].hintText = "Look under the bed for the key";
  tasks[3].hintText = "Try the hammer";
  HintWithWatchVideo* controls = TaskListControls();
  Frames(1);
  engine->timeScale = 0;  // read while paused
  controls->ShowHintOnClick(2);
  EXPECT_TRUE(level->hints->hintPanel->activeSelf());
  Seconds(0.3f);
  std::string partial = level->hints->hintText->text;
  EXPECT_FALSE(partial.empty());
  // rfind with position 0 can match only at the start, so this checks that the partial text is a
  // prefix of the hint.
  EXPECT_EQ(tasks[2].hintText.rfind(partial, 0), 0u);
  controls->ShowHintOnClick(3);
  // Checked without a frame in between: the click itself clears the text, so letters of the first
  // hint cannot end up in front of the second.
  EXPECT_EQ(level->hints->hintText->text, "");
  Seconds(2);
  EXPECT_EQ(level->hints->hintText->text, "Try the hammer");
  // Zero means no typewriter is running, so both the replaced one and the finished one are
  // accounted for.
  EXPECT_EQ(controls->typerRef, 0u);
  EXPECT_FALSE(controls->ac->isPlaying());
  EXPECT_NE(prefs().GetString("Hint3", "false"), "true");  // replaying stores nothing
}

TEST_F(ObjectivesTest, HintPausesAndBackResumesEvenAfterThePausePanel) {
  HintWithWatchVideo* controls = TaskListControls();
  GameObject* hud = Make("Joystick");
  controls->ObjectsToEnable = {hud};
  Frames(1);
  // "Back" must set the scale to 1. If it put back the value found when the list opened, that
  // would be this 0 and the game would stay paused.
  engine->timeScale = 0;  // paused by the pause panel before
  controls->OnButtonClicked("Hint");
  EXPECT_FLOAT_EQ(engine->timeScale, 0);
  EXPECT_TRUE(controls->hintPanel->activeSelf());
  EXPECT_FALSE(hud->activeSelf());
  level->hints->hintPanel->SetActive(true);
  // A name the handler does not know leaves the list open.
  controls->OnButtonClicked("Other");
  EXPECT_TRUE(controls->hintPanel->activeSelf());
  controls->OnButtonClicked("Back");
  EXPECT_FLOAT_EQ(engine->timeScale, 1);
  EXPECT_FALSE(controls->hintPanel->activeSelf());
  EXPECT_FALSE(level->hints->hintPanel->activeSelf());
  EXPECT_TRUE(hud->activeSelf());
}

TEST_F(ObjectivesTest, ARewardedVideoUnlocksTheHint) {
  AdMediation& ads = engine->service<AdMediation>();
  ads.settings.rewarded = {0.2f, 1, 2};
  ads.settings.autoLoad = false;
  auto& task = level->hints->AllTaskContainer[6];
  task.hintText = "The key is in the kitchen";
  HintWithWatchVideo* controls = TaskListControls();
  // The task's video button: the click names the task, the video plays, its reward unlocks.
  GameObject* watch = task.watchVideo;
  auto* button = watch->AddComponent<Button>();
  button->onClick.calls.push_back(
      {controls->gameObject(), "HintWithWatchVideo", "OnWatchVideoClick", Arg(6), true});
  auto* video = watch->AddComponent<RewardedVideoButton>();
  // The reward passes no task number. ShowHintOnComplete relies on currentId, which the click
  // stored from its argument 6, so the click must be handled before the reward arrives.
  video->onRewardReceived.calls.push_back(
      {controls->gameObject(), "HintWithWatchVideo", "ShowHintOnComplete", {}, false});
  Frames(1);
  Seconds(0.3f);
  ASSERT_TRUE(ads.IsRewardedVideoLoaded());
  controls->OnButtonClicked("Hint");
  button->Press();
  Frames(1);
  // An ASSERT, because the card fetched further down is dereferenced.
  ASSERT_TRUE(ads.adOnScreen());
  EXPECT_EQ(controls->currentId, 6);
  EXPECT_NE(prefs().GetString("Hint6", "false"), "true");  // not before the reward
  Seconds(2.1f);
  // The reward's effects are checked straight after this call with no frame between, so closing
  // the card must deliver the reward at once.
  ads.card()->GetComponent<TestAdCard>()->Close();
  EXPECT_EQ(prefs().GetString("Hint6"), "true");
  EXPECT_FALSE(task.watchVideo->activeSelf());
  EXPECT_TRUE(task.watchVideoDone->activeSelf());
  EXPECT_TRUE(level->hints->hintPanel->activeSelf());
  EXPECT_FLOAT_EQ(engine->timeScale, 0);  // the ad's close gives back the open list's pause
  Seconds(2);
  EXPECT_EQ(level->hints->hintText->text, "The key is in the kitchen");
}

TEST_F(ObjectivesTest, AHintBeyondTheTaskListIsOneLine) {
  HintWithWatchVideo* controls = TaskListControls();
  Frames(1);
  controls->currentId = 30;
  // This path takes its index from currentId, the next from its argument, here a negative one.
  // Each must log one line, hence the count of 2.
  controls->ShowHintOnComplete();
  controls->ShowHintOnClick(-1);
  EXPECT_EQ(log->Count("is beyond the task list"), 2);
  EXPECT_EQ(Errors(), 0);
}

}  // namespace
}  // namespace wh::test
