// Cutscene timelines: tracks at their times, the stopped event and time dilation.
#include "platform/animation/timeline_player.h"
#include "platform/core/scene.h"
#include "probe.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

TimelineSpan Span(float start, float end) {
  TimelineSpan s;
  s.start = start;
  s.end = end;
  return s;
}

// Sets the time alone. Tests fill in what their track type reads, such as position, value, text or
// destination.
TimelineKey Key(float time) {
  TimelineKey k;
  k.time = time;
  return k;
}

// Fixture with a Cutscene object and an Actor below it. Build() hides the cutscene before it adds
// the player, so a test can still set the duration, the update mode or listeners before
// SetActive(true) starts playback.
class TimelineTest : public EngineTest {
 protected:
  GameObject* cutscene = Make("Cutscene");
  GameObject* actor = Make("Actor", cutscene);
  TimelinePlayer* player = nullptr;
  TimelinePlayer* Build(std::vector<TimelineTrack> tracks) {
    cutscene->SetActive(false);
    player = cutscene->AddComponent<TimelinePlayer>();
    player->tracks = std::move(tracks);
    return player;
  }
  // Tracks that act on no single object, such as Camera, TimeScale and Signal, leave the target
  // null.
  TimelineTrack Track(TimelineTrackType type, GameObject* target = nullptr) {
    TimelineTrack t;
    t.type = type;
    t.target = Ref<GameObject>(target);
    return t;
  }
};

TEST_F(TimelineTest, ActivationAndTweenAtTheirTimes) {
  auto act = Track(TimelineTrackType::Activation, actor);
  act.spans = {Span(1, 2)};
  auto move = Track(TimelineTrackType::Transform, actor);
  // Position is set on the first two keys and rotation on the last two. Each is blended between
  // the keys that have it, so the move runs from 0 to 2 and the turn from 2 to 3.
  move.keys = {Key(0), Key(2), Key(3)};
  move.keys[0].position = Vec3{0, 0, 0};
  move.keys[1].position = Vec3{2, 0, 0};
  move.keys[1].rotation = Vec3{0, 0, 0};
  move.keys[2].rotation = Vec3{0, 90, 0};
  Build({act, move});
  // Longer than the last key at 3, so the timeline is still running at every check below.
  player->fixedDuration = 4;
  cutscene->SetActive(true);  // plays on awake
  EXPECT_TRUE(player->isPlaying());
  // Half a second in: the span has not begun, and x is a quarter of the way from 0 to 2.
  Frames(30);
  EXPECT_FALSE(actor->activeSelf());
  EXPECT_NEAR(actor->transform.localPosition().x, 0.5, 1e-3);
  Frames(40);
  EXPECT_TRUE(actor->activeSelf());
  EXPECT_NEAR(player->time, 70 / 60.0, 1e-4);
  // 130 frames are about 2.17 s. The span is over, and x holds at 2 because no later key has a
  // position.
  Frames(60);
  EXPECT_FALSE(actor->activeSelf());
  EXPECT_FLOAT_EQ(actor->transform.localPosition().x, 2);
  Frames(20);  // 2.5 s: halfway through the turn
  EXPECT_NEAR(actor->transform.localEulerAngles().y, 45, 0.05);
  EXPECT_FLOAT_EQ(player->duration(), 4);
}

TEST_F(TimelineTest, StoppedFiresOnceWithThePlayer) {
  auto act = Track(TimelineTrackType::Activation, actor);
  // No fixed duration is set, so the end of this span gives the length: 1 s, or 60 frames.
  act.spans = {Span(0, 1)};
  Build({act});
  std::vector<TimelinePlayer*> got;
  player->stopped.Add([&](TimelinePlayer& p) { got.push_back(&p); });
  cutscene->SetActive(true);
  Frames(59);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(actor->activeSelf()) << "a span to the end holds on the last frame";
  Frames(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], player);
  EXPECT_FALSE(player->isPlaying());
  // The player has already ended by itself, so this Stop() must not raise the event again.
  player->Stop();
  Frames(60);
  EXPECT_EQ(got.size(), 1u);

  // Stopped early, or the object hidden while it plays: once each.
  player->Play();
  Frames(10);
  player->Stop();
  player->Stop();
  EXPECT_EQ(got.size(), 2u);
  player->Play();
  Frames(10);
  // Hiding the object counts as a stop while the timeline plays, which brings the total to three.
  cutscene->SetActive(false);
  EXPECT_EQ(got.size(), 3u);
}

TEST_F(TimelineTest, AListenerThatStopsAndHidesTheCutsceneIsCalledOnce) {
  auto act = Track(TimelineTrackType::Activation, actor);
  act.spans = {Span(0, 0.5f)};
  Build({act});
  int calls = 0;
  // Declared before the listener because the lambda captures it by reference; Add() returns the
  // real id after the lambda is made. The listener runs later, during Frames(), when the id is
  // known.
  int id = 0;
  id = player->stopped.Add([&](TimelinePlayer& p) {
    // The listener calls back into the player while the event is being raised. Stop() and hiding
    // the object each raise `stopped` on a playing timeline, and Remove() changes the listener
    // list during the call, so the count must still end at one.
    ++calls;
    p.Stop();
    p.stopped.Remove(id);
    p.gameObject()->SetActive(false);
  });
  cutscene->SetActive(true);
  Frames(60);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(cutscene->activeSelf());
  EXPECT_EQ(player->stopped.count(), 0);
  cutscene->SetActive(true);  // shown again: plays again
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(Errors(), 0);
}

TEST_F(TimelineTest, TimeDilationSetsAndRestoresTheTimeScale) {
  auto slow = Track(TimelineTrackType::TimeScale);
  slow.spans = {Span(1, 2)};
  slow.spans[0].scale = 0.5f;
  Build({slow});
  player->fixedDuration = 3;
  bool ended = false;
  player->stopped.Add([&](TimelinePlayer&) { ended = true; });
  cutscene->SetActive(true);
  // Timeline time 1: the span's start belongs to the span, so the slow scale is already set.
  Frames(60);
  EXPECT_FLOAT_EQ(engine->timeScale, 0.5f);
  Seconds(1.9f);  // timeline time 1.95: the slow span runs at half speed, the timeline with it
  EXPECT_FLOAT_EQ(engine->timeScale, 0.5f);
  // At half speed, 0.1 s of this brings the timeline to 2, where the scale returns to 1; the other
  // 0.1 s runs at full speed, to about 2.1.
  Seconds(0.2f);
  EXPECT_FLOAT_EQ(engine->timeScale, 1);
  // Timeline time is now about 2.95, just short of the end at 3.
  Seconds(0.85f);
  EXPECT_TRUE(player->isPlaying());
  Seconds(0.1f);  // 4 real seconds for 3 of timeline
  EXPECT_TRUE(ended);

  // Stopped inside the span, the time scale goes back to what it was before it.
  engine->timeScale = 0.8f;
  player->Play();
  // At scale 0.8 the span at 1 is reached after 1.25 real seconds. The remaining 0.25 s at half
  // speed adds 0.125, so Stop() comes at about 1.125, inside the span.
  Seconds(1.5f);
  EXPECT_FLOAT_EQ(engine->timeScale, 0.5f);
  player->Stop();
  EXPECT_FLOAT_EQ(engine->timeScale, 0.8f);
}

TEST_F(TimelineTest, APausedGameHoldsTheTimelineUnlessItRunsOnRealTime) {
  // No tracks at all: the fixed duration alone gives the timeline its length.
  Build({});
  player->fixedDuration = 2;
  cutscene->SetActive(true);
  engine->timeScale = 0;
  // Five real seconds, well over the duration of 2.
  Frames(300);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_DOUBLE_EQ(player->time, 0);
  player->Stop();
  // The engine's time scale is still 0 here, so the 120 frames can finish the 2 s timeline through
  // real time alone.
  player->updateMode = TimelineUpdate::Unscaled;
  player->Play();
  Frames(120);
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(TimelineTest, CamerasFadesSubtitlesAgentsAndSignals) {
  GameObject* camA = Make("CamA", cutscene);
  GameObject* camB = Make("CamB", cutscene);
  GameObject* ui = Make("UI");
  auto* fade = ui->AddComponent<Probe>();
  GameObject* police = Make("Police");
  auto* agent = police->AddComponent<NavMeshAgent>();
  GameObject* door = Make("Door");
  auto* target = door->AddComponent<Probe>();

  auto cams = Track(TimelineTrackType::Camera);
  // The spans meet at 1, and a span's end does not belong to it, so the cameras swap there without
  // both being on.
  cams.spans = {Span(0, 1), Span(1, 2)};
  cams.spans[0].camera = Ref<GameObject>(camA);
  cams.spans[1].camera = Ref<GameObject>(camB);
  auto alpha = Track(TimelineTrackType::Float, ui);
  alpha.component = "Probe";
  alpha.field = "alpha";
  // The first key keeps its default value, which the checks take as 0; alpha then climbs to 1
  // between 1 s and 2 s.
  alpha.keys = {Key(1), Key(2)};
  alpha.keys[1].value = 1;
  auto sub = Track(TimelineTrackType::Text, ui);
  sub.component = "Probe";
  sub.field = "text";
  sub.keys = {Key(0.5f), Key(1.5f)};
  sub.keys[0].text = "Who is there?";
  sub.keys[1].text = "";
  auto nav = Track(TimelineTrackType::Navigation, police);
  nav.keys = {Key(0), Key(1)};
  nav.keys[0].destination = Ref<GameObject>(door);
  nav.keys[1].destination = Ref<GameObject>(ui);
  auto sig = Track(TimelineTrackType::Signal);
  sig.keys = {Key(1.25f)};
  // The call names an object, a component type, an op and its argument. When the key is reached,
  // the door's Probe gets Hit(3), which adds 3 to `hits`.
  sig.keys[0].calls.calls.push_back({Ref<GameObject>(door), "Probe", "Hit", 3, true});
  Build({cams, alpha, sub, nav, sig});
  cutscene->SetActive(true);
  // The first frame already passes the navigation key at 0, so the agent has its first
  // destination.
  Frames(1);
  EXPECT_TRUE(camA->activeSelf());
  EXPECT_FALSE(camB->activeSelf());
  EXPECT_EQ(agent->destinations, std::vector<std::string>{"Door"});
  EXPECT_EQ(fade->alpha, 0);
  Frames(35);
  EXPECT_EQ(fade->text, "Who is there?");
  // 1 + 35 + 54 = 90 frames. Alpha is halfway between its keys, and the key with empty text has
  // cleared the subtitle.
  Frames(54);  // 1.5 s
  EXPECT_FALSE(camA->activeSelf());
  EXPECT_TRUE(camB->activeSelf());
  EXPECT_NEAR(fade->alpha, 0.5f, 1e-3);
  EXPECT_EQ(fade->text, "");
  EXPECT_EQ(agent->destinations, (std::vector<std::string>{"Door", "UI"}));
  EXPECT_EQ(target->hits, std::vector<int>{3});
  // Now past the end at 2 s. The signal must not have fired again, so `hits` still holds one
  // entry.
  Frames(60);
  EXPECT_FLOAT_EQ(fade->alpha, 1);
  EXPECT_EQ(target->hits.size(), 1u);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(Errors(), 0);
}

TEST_F(TimelineTest, FromSceneDataAndItsFaults) {
  // Wife has no Probe, so the float track finds nothing to write to. That must not stop the other
  // two tracks or fail the load.
  auto doc = JsonDocument::Parse(R"({ "objects": [
      { "name": "Wife" },
      { "name": "Cutscene2", "active": false, "components": [
        { "type": "TimelinePlayer", "duration": 2,
          "tracks": [
            { "type": "activation", "target": "Wife", "spans": [ { "start": 0.5, "end": 1 } ],
              "after": "active" },
            { "type": "transform", "target": "Wife", "world": true,
              "keys": [ { "time": 0, "position": [0, 0, 0] }, { "time": 2, "position": [0, 0, 4] } ] },
            { "type": "float", "target": "Wife", "component": "Probe", "field": "alpha",
              "keys": [ { "time": 0, "value": 1 } ] } ] } ] } ] })",
                                 "wife.scene.json", nullptr);
  ASSERT_TRUE(doc);
  LoadError err;
  ASSERT_TRUE(engine->scenes().Instantiate(*doc, &err)) << err.ToString();
  GameObject* wife = engine->Find("Wife");
  GameObject* cs = engine->Find("Cutscene2");
  cs->SetActive(true);
  // One second in: z is half of 4, and the span from 0.5 to 1 has just ended, so she is hidden.
  Frames(60);
  EXPECT_NEAR(wife->transform.position().z, 2, 1e-3);
  EXPECT_FALSE(wife->activeSelf());
  // At 2 s the timeline ends and the "after" setting switches her on again, although her span is
  // long over.
  Frames(60);
  EXPECT_TRUE(wife->activeSelf()) << "\"after\": \"active\"";
  EXPECT_EQ(log->Count("has no Probe"), 1) << "a missing component warns once";

  auto bad = JsonDocument::Parse(R"({ "objects": [ { "name": "C", "components": [
      { "type": "TimelinePlayer", "tracks": [
        { "type": "activation", "spans": [ { "start": 0, "end": 1 } ] },
        { "type": "dance" } ] } ] } ] })",
                                 "bad.scene.json", nullptr);
  ASSERT_TRUE(bad);
  EXPECT_FALSE(engine->scenes().Instantiate(*bad, &err));
  // The error points to the unknown type "dance" on the fourth line of the JSON, not to the
  // activation track above it, which has no target. Rewrapping the text changes the number.
  EXPECT_EQ(err.line, 4) << err.ToString();
  EXPECT_NE(err.message.find("activation"), std::string::npos) << err.ToString();
}

}  // namespace
}  // namespace wh::test
