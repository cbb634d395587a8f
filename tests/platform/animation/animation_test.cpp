// Clips on the Animation component: playing, lengths, speed, events, time scale, files.
#include <filesystem>
#include <fstream>

#include "platform/animation/animation.h"
#include "platform/animation/animation_system.h"
#include "platform/core/scene.h"
#include "probe.h"
#include "support/engine_fixture.h"
#include "support/hostile_json.h"

namespace wh::test {
namespace {

// Moves x from 0 to 2 in one second. At the fixture's 60 frames a second that is 1/30 a frame, so
// x is 1 after 30 frames, the value the tests below look for.
const char* kMove = R"({ "name": "Move", "length": 1,
  "tracks": [ { "path": "", "property": "position", "keys": [[0, [0, 0, 0]], [1, [2, 0, 0]]] } ] })";

// One object with an Animation and a Probe, which records the events it gets and offers fields for
// tracks to drive. The tests add clips, play them and count frames: 60 frames are one second, so
// each expected pose or event time can be worked out from the keys.
class AnimationTest : public EngineTest {
 protected:
  // The members are initialized in this order, and the two components need obj to exist first.
  GameObject* obj = Make("Thing");
  Animation* anim = obj->AddComponent<Animation>();
  Probe* probe = obj->AddComponent<Probe>();
  int Warnings() const { return log->CountLevel(LogLevel::Warning); }
};

TEST_F(AnimationTest, PlaysForItsLengthThenStopsOnTheLastPose) {
  anim->AddClip(ClipFrom(kMove));
  ASSERT_TRUE(anim->Play("Move"));
  EXPECT_TRUE(anim->IsPlaying("Move"));
  Frames(30);  // played between frames: the clip runs from the next frame on, like a wait
  EXPECT_NEAR(obj->transform.localPosition().x, 1, 1e-4);
  // 59 frames in all, one short of the clip's second.
  Frames(29);
  EXPECT_TRUE(anim->isPlaying());
  Frames(1);  // one second after the start
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_FALSE(anim->IsPlaying("Move"));
  // The end pose stays; stopping does not put the object back.
  EXPECT_FLOAT_EQ(obj->transform.localPosition().x, 2);
}

TEST_F(AnimationTest, PlayingThePlayingClipKeepsItGoingAnotherReplacesIt) {
  anim->AddClip(ClipFrom(kMove));
  anim->AddClip(ClipFrom(R"({ "name": "Other", "length": 5, "tracks": [] })"));
  anim->Play("Move");
  Frames(30);
  // Playing the clip that is already running changes nothing, so it still ends 60 frames after the
  // first Play.
  anim->Play("Move");
  Frames(30);
  EXPECT_FALSE(anim->isPlaying()) << "the second Play restarted the clip";

  anim->Play("Move");  // ended: plays again from the start
  Frames(30);
  EXPECT_NEAR(obj->transform.localPosition().x, 1, 1e-4);
  anim->Play("Other");
  EXPECT_TRUE(anim->IsPlaying("Other"));
  EXPECT_FALSE(anim->IsPlaying("Move"));
  // Other has no tracks, so if x moved from 1 it could only be Move still running.
  Frames(60);
  EXPECT_NEAR(obj->transform.localPosition().x, 1, 1e-4) << "the replaced clip still moves";
}

TEST_F(AnimationTest, HalfSpeedTakesTwiceAsLong) {
  anim->AddClip(ClipFrom(kMove));
  // The speed belongs to the named clip. One second at half speed is 120 frames, so after 119 of
  // them x is 2 * 119 / 120, about 1.983.
  anim->SetSpeed("Move", 0.5f);
  anim->Play("Move");
  Frames(119);
  EXPECT_TRUE(anim->isPlaying());
  EXPECT_NEAR(obj->transform.localPosition().x, 2 * 119 / 120.f, 1e-3);
  Frames(1);
  EXPECT_FALSE(anim->isPlaying());

  // A clip's own speed is its starting speed.
  anim->AddClip(ClipFrom(R"({ "name": "Fast", "length": 1, "speed": 2, "tracks": [] })"));
  EXPECT_FLOAT_EQ(anim->GetSpeed("Fast"), 2);
  anim->Play("Fast");
  // One second at speed 2 is over in 30 frames.
  Frames(30);
  EXPECT_FALSE(anim->isPlaying());
}

// An event at 0.3 seconds falls on frame 18, so 17 frames give none. When looping, the next comes
// at 1.3 seconds, frame 78, and 3 * 60 + 18 frames give four.
TEST_F(AnimationTest, EventFiresOnceAtItsTimeAndOncePerLoop) {
  struct Case {
    const char* wrap;
    int frames;  // after the starting frame
    int expected;
  } cases[] = {{"once", 17, 0}, {"once", 18, 1}, {"once", 120, 1},        {"loop", 18, 1},
               {"loop", 77, 1}, {"loop", 78, 2}, {"loop", 60 * 3 + 18, 4}};
  for (const Case& c : cases) {
    probe->pingTimes.clear();
    // Each case adds a clip with the same name E, so the previous one is stopped first and the new
    // one takes its place.
    anim->Stop();
    // The doubled braces are fmt's way of writing a single one; only the {} after wrap is filled
    // in.
    anim->AddClip(ClipFrom(fmt::format(
        R"({{ "name": "E", "length": 1, "wrap": "{}", "events": [ {{ "time": 0.3, "op": "Ping" }} ] }})",
        c.wrap)));
    double start = engine->time();
    anim->Play("E");
    Frames(c.frames);
    // An ASSERT, because pingTimes[0] is read below and must exist.
    ASSERT_EQ(static_cast<int>(probe->pingTimes.size()), c.expected)
        << c.wrap << " after " << c.frames << " frames";
    if (c.expected > 0) {
      EXPECT_NEAR(probe->pingTimes[0] - start, 0.3, 1e-4);
    }
  }
}

TEST_F(AnimationTest, EventAtTheStartAndWithAnArgument) {
  anim->AddClip(ClipFrom(R"({ "name": "E", "length": 0.5, "events": [
      { "time": 0, "op": "Hit", "arg": 7 }, { "time": 0.5, "op": "Hit", "arg": 9 } ] })"));
  anim->Play("E");
  // An event at time 0 fires in the first frame after Play, not within Play itself.
  Frames(1);
  EXPECT_EQ(probe->hits, std::vector<int>{7});
  // Frame 30 is exactly the clip's end at 0.5 seconds; an event there must still fire before the
  // clip stops.
  Frames(29);
  EXPECT_EQ(probe->hits, (std::vector<int>{7, 9}));
}

TEST_F(AnimationTest, TimeScaleZeroHoldsTheClip) {
  anim->AddClip(ClipFrom(kMove));
  anim->Play("Move");
  Frames(30);
  // No clip time passes in these 200 frames, so afterwards the clip needs just its remaining 30.
  engine->timeScale = 0;
  Frames(200);
  EXPECT_TRUE(anim->isPlaying());
  EXPECT_NEAR(obj->transform.localPosition().x, 1, 1e-4);
  engine->timeScale = 1;
  Frames(30);
  EXPECT_FALSE(anim->isPlaying());
}

// The death sequence plays a fade clip and then waits as long as the clip lasts: the wait ends in
// the frame in which the fade reaches its end value.
class FadeWaiter : public Component {
 public:
  Ref<Animation> fade;
  // -1 until the sequence has resumed.
  long resumedFrame = -1;
  TimedSequence FadeAndWait() {
    fade->Play("FadeIn");
    // The wait takes its length from the clip, so changing the fade's keys moves the end of the
    // wait with it.
    co_await Wait(fade->GetClipLength("FadeIn"));
    resumedFrame = engine().frameCount();
  }
};

TEST_F(AnimationTest, FadeClipLengthIsWhatAWaitNeeds) {
  GameObject* screen = Make("Fade", obj);
  auto* fade = screen->AddComponent<Animation>();
  auto* overlay = screen->AddComponent<Probe>();
  // No length is given, so the last key sets it: 1.5 seconds, or 90 frames.
  fade->AddClip(ClipFrom(R"({ "name": "FadeIn", "tracks": [
      { "path": "", "component": "Probe", "field": "alpha", "keys": [[0, 0], [1.5, 1]] } ] })"));
  EXPECT_FLOAT_EQ(fade->GetClipLength("FadeIn"), 1.5f);

  auto* waiter = obj->AddComponent<FadeWaiter>();
  waiter->fade = Ref<Animation>(fade);
  waiter->StartSequence(waiter->FadeAndWait());
  // Halfway through the 90 frames, alpha is 0.5.
  Frames(45);
  EXPECT_NEAR(overlay->alpha, 0.5f, 1e-3);
  // After 89 frames both the fade and the wait are still running.
  Frames(44);
  EXPECT_LT(overlay->alpha, 1);
  EXPECT_TRUE(fade->isPlaying());
  EXPECT_EQ(waiter->resumedFrame, -1);
  // Frame 90 must end both. If the wait resumed a frame early, the sequence would go on before the
  // screen is fully faded.
  Frames(1);
  EXPECT_EQ(waiter->resumedFrame, engine->frameCount());
  EXPECT_FLOAT_EQ(overlay->alpha, 1);
  EXPECT_FALSE(fade->isPlaying());
}

TEST_F(AnimationTest, TracksDriveChildrenRotationScaleAndActiveFlag) {
  GameObject* arm = Make("Arm", obj);
  GameObject* hand = Make("Hand", arm);
  GameObject* lamp = Make("Lamp", obj);
  // Track paths start from the object holding the Animation; an empty path or "." is that object
  // itself, and a leading "./" is allowed. Numbers and vectors are blended between keys, while
  // flags hold their value until the next key.
  anim->AddClip(ClipFrom(R"({ "name": "Wave", "length": 1, "tracks": [
      { "path": "Arm", "property": "rotation", "keys": [[0, [0, 350, 0]], [1, [0, 30, 0]]] },
      { "path": "./Arm/Hand", "property": "scale", "keys": [[0, [1, 1, 1]], [1, [3, 3, 3]]] },
      { "path": "Lamp", "property": "active", "keys": [[0, true], [0.5, false]] },
      { "path": ".", "component": "Probe", "field": "flag", "keys": [[0, false], [0.5, true]] } ] })"));
  anim->Play("Wave");
  Frames(15);
  // Shortest way round: 350 -> 30 passes through 0, a quarter of the way is yaw 0.
  EXPECT_NEAR(DeltaAngle(arm->transform.localEulerAngles().y, 0), 0, 0.05);
  // A quarter of the way from 1 to 3.
  EXPECT_NEAR(hand->transform.localScale().x, 1.5, 1e-3);
  EXPECT_TRUE(lamp->activeSelf());
  EXPECT_FALSE(probe->flag);
  // 45 frames are 0.75 seconds, past the flag keys at 0.5.
  Frames(30);
  EXPECT_FALSE(lamp->activeSelf());
  EXPECT_TRUE(probe->flag);
}

TEST_F(AnimationTest, PlaysAutomaticallyWhenEnabledAndStopsWhenDeactivated) {
  GameObject* o = Make("Auto");
  // Inactive until the clip and the flag are set, because automatic play begins on activation.
  o->SetActive(false);
  auto* a = o->AddComponent<Animation>();
  a->AddClip(ClipFrom(kMove));
  a->clip = "Move";
  a->playAutomatically = true;
  o->SetActive(true);
  EXPECT_TRUE(a->IsPlaying("Move"));
  Frames(10);
  o->SetActive(false);
  EXPECT_FALSE(a->isPlaying());
  // Had the clip gone on from where it stopped, x would be 11/30 here and not 2/60.
  o->SetActive(true);
  Frames(1);
  EXPECT_TRUE(a->IsPlaying("Move"));
  EXPECT_NEAR(o->transform.localPosition().x, 2 / 60.f, 1e-5) << "plays again from its start";
}

TEST_F(AnimationTest, UnknownNamesWarnOncePerName) {
  anim->AddClip(ClipFrom(kMove));
  // Play and GetClipLength share one warning per name, so ten calls with Nope leave a single line,
  // and Other adds the second.
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(anim->Play("Nope"));
    EXPECT_FLOAT_EQ(anim->GetClipLength("Nope"), 0);
    Frames(1);
  }
  EXPECT_FALSE(anim->Play("Other"));
  EXPECT_EQ(Warnings(), 2);
  EXPECT_EQ(log->Count("no clip 'Nope'"), 1);

  // Missing track targets, fields and event operations: one warning each, the rest plays.
  anim->AddClip(ClipFrom(R"({ "name": "Bad", "length": 1, "tracks": [
      { "path": "Ghost", "property": "position", "keys": [[0, [0, 0, 0]]] },
      { "path": "", "component": "Probe", "field": "nothing", "keys": [[0, 1]] },
      { "path": "", "component": "NoSuchType", "field": "x", "keys": [[0, 1]] },
      { "path": "", "property": "position", "keys": [[0, [0, 0, 0]], [1, [4, 0, 0]]] } ],
      "events": [ { "time": 0.1, "op": "NotAnOp" } ] })"));
  // Played three times, yet each fault is reported once: the missing Ghost, the unknown field, the
  // unknown component type and the unknown operation make four. The good position track still runs
  // to x = 4.
  for (int i = 0; i < 3; ++i) {
    anim->Stop();
    anim->Play("Bad");
    // One frame more than the clip's 60, so every run reaches its end.
    Frames(61);
  }
  EXPECT_EQ(Warnings(), 2 + 4);
  EXPECT_FLOAT_EQ(obj->transform.localPosition().x, 4);
  EXPECT_EQ(Errors(), 0);
}

TEST(ClipParse, ReportsThePointerOfTheFault) {
  // where is the JSON pointer the error must carry, down to the element at fault: a position with
  // two numbers points at the key's value, keys out of order at the later key's time. A misspelt
  // field name is an error too and is not skipped.
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {R"({ "tracks": [ { "property": "spin", "keys": [[0, 1]] } ] })", "/tracks/0/property"},
      {R"({ "tracks": [ { "property": "position", "keys": [[0, [1, 2]]] } ] })",
       "/tracks/0/keys/0/1"},
      {R"({ "tracks": [ { "property": "active", "keys": [[1, true], [0, false]] } ] })",
       "/tracks/0/keys/1/0"},
      {R"({ "wrap": "pingpong" })", "/wrap"},
      {R"({ "events": [ { "time": 1 } ] })", "/events/0"},
      {R"({ "lenght": 1 })", "/lenght"},
  };
  for (const Case& c : cases) {
    try {
      AnimationClip::Parse(nlohmann::json::parse(c.text));
      // Reached only if Parse did not throw, which fails the case.
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const FieldError& e) {
      EXPECT_EQ(e.where, c.where) << c.text << ": " << e.what();
    }
  }
  // The last key is at 2 and the event at 2.5; the later one sets the length.
  auto ok = AnimationClip::Parse(nlohmann::json::parse(
      R"({ "tracks": [ { "property": "scale", "keys": [[0, [1, 1, 1]], [2, [2, 2, 2]]] } ],
           "events": [ { "time": 2.5, "op": "Ping" } ] })"));
  EXPECT_FLOAT_EQ(ok->length, 2.5f) << "without a length, the last key or event";
}

class ClipFileTest : public EngineTest {
 protected:
  // The base fixture has already built an engine. It is destroyed before the new one is made, so
  // two never exist together, and the new one reads its assets from the test's data folder.
  ClipFileTest() {
    engine.reset();
    EngineOptions o;
    o.assetsDir = data.path();
    engine = std::make_unique<Engine>(o);
    // Write opens files in this folder, and an ofstream does not create missing directories.
    std::filesystem::create_directories(data.path() + "/animations");
  }
  void Write(const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before a test loads it.
    std::ofstream(data.path() + "/animations/" + name + ".clip.json") << text;
  }
};

TEST_F(ClipFileTest, ClipsLoadByNameFromTheAnimationsFolder) {
  // The file may open with a comment line and gives no name of its own; the clip is called after
  // the file.
  Write("Door", R"(// the door swings open
{ "length": 0.5, "tracks": [ { "path": "", "property": "rotation",
  "keys": [[0, [0, 0, 0]], [0.5, [0, 90, 0]]] } ] })");
  ClipPtr a = LoadClipFile("Door");
  EXPECT_EQ(a->name, "Door");
  EXPECT_FLOAT_EQ(a->length, 0.5f);
  // The same pointer comes back, not just an equal clip.
  EXPECT_EQ(LoadClipFile("Door"), a) << "read once";

  // A scene names the file; copies of the object share it.
  auto doc = JsonDocument::Parse(R"({ "objects": [ { "name": "D", "components": [
      { "type": "Animation", "clips": ["Door", { "name": "Rattle", "length": 0.2 }],
        "clip": "Door", "playAutomatically": true } ] } ] })",
                                 "door.scene.json", nullptr);
  ASSERT_TRUE(doc);
  LoadError err;
  ASSERT_TRUE(engine->scenes().Instantiate(*doc, &err)) << err.ToString();
  GameObject* d = engine->Find("D");
  ASSERT_TRUE(d);
  auto* anim = d->GetComponent<Animation>();
  EXPECT_TRUE(anim->IsPlaying("Door"));
  EXPECT_FLOAT_EQ(anim->GetClipLength("Rattle"), 0.2f);
  // The clone must have both kinds of clip, the one named by file and the one written inline in
  // the scene.
  GameObject* copy = engine->scenes().Clone(d);
  ASSERT_TRUE(copy);
  EXPECT_FLOAT_EQ(copy->GetComponent<Animation>()->GetClipLength("Door"), 0.5f);
  EXPECT_FLOAT_EQ(copy->GetComponent<Animation>()->GetClipLength("Rattle"), 0.2f);
  // Half a second, the whole of Door, played automatically.
  Frames(30);
  EXPECT_NEAR(d->transform.localEulerAngles().y, 90, 1e-2);
  EXPECT_EQ(Errors(), 0);
}

TEST_F(ClipFileTest, HostileClipFilesAreOneErrorEachAndAnEmptyClip) {
  struct Case {
    std::string name, text;
    int line;
    std::string message;
  };
  std::vector<Case> cases;
  for (const HostileJson& h : HostileJsonTexts())
    cases.push_back({h.name, h.text, h.line, h.message});
  // 1e300 is valid JSON and fits a double but not a float key time; the next case does the same
  // with an argument too big for an int.
  cases.push_back({"KeyTimeBeyondFloat",
                   "{ \"tracks\": [ { \"path\": \".\", \"property\": \"active\",\n \"keys\": "
                   "[[1e300, true]] } ] }",
                   2, "expected a time in seconds"});
  cases.push_back({"EventArgumentBeyondInt",
                   "{ \"events\": [ {\n \"op\": \"Open\", \"arg\": 99999999999 } ] }", 2,
                   "an event argument is an int"});
  cases.push_back({"TrackNotAnObject", "{ \"tracks\": [\n 3 ] }", 2, "a track is an object"});
  for (const Case& c : cases) {
    Write(c.name, c.text);
    int before = Errors();
    ClipPtr clip = LoadClipFile(c.name);
    // A failed load still returns a clip, never null, so callers can add and play it without a
    // check.
    ASSERT_TRUE(clip) << c.name;
    // Nothing read before the fault may remain in the clip.
    EXPECT_TRUE(clip->tracks.empty() && clip->events.empty()) << c.name;
    EXPECT_EQ(Errors(), before + 1) << c.name;
    std::string file = data.path() + "/animations/" + c.name + ".clip.json";
    // The log line must lead to the file and the line in it, for syntax faults and wrong values
    // alike.
    EXPECT_TRUE(log->Contains(file + ":" + std::to_string(c.line) + ": ")) << c.name;
    EXPECT_TRUE(log->Contains(c.message)) << c.name;
  }
}

TEST_F(ClipFileTest, ABrokenFileIsOneErrorLineAndAnEmptyClip) {
  Write("Syntax", "{ \"length\": 1,\n  \"tracks\": [ oops ]\n}");
  Write("Fields", "{\n  \"length\": 1,\n  \"tracks\": [\n    { \"property\": \"spin\" }\n  ]\n}");
  struct Case {
    const char* name;
    const char* mention;
  } cases[] = {{"Syntax", "Syntax.clip.json:2"},
               {"Fields", "Fields.clip.json:4"},
               {"Missing", "Missing.clip.json"},
               {"../../etc/passwd", "not a plain clip name"}};
  // The last case is a name with a path in it, which is refused as a clip name and otherwise ends
  // like the rest: one error and an empty clip.
  for (const Case& c : cases) {
    int before = Errors();
    GameObject* o = Make(c.name);
    auto* anim = o->AddComponent<Animation>();
    anim->AddClip(LoadClipFile(c.name));
    // A failed load is remembered as well, otherwise every object naming the file would log the
    // error again.
    anim->AddClip(LoadClipFile(c.name));  // read once: no second error
    EXPECT_EQ(Errors(), before + 1) << c.name;
    EXPECT_TRUE(log->Contains(c.mention)) << c.name;
    EXPECT_FLOAT_EQ(anim->GetClipLength(c.name), 0);
    // The empty clip is still known by its name, so Play succeeds; with a length of 0 it is over
    // within the two frames.
    EXPECT_TRUE(anim->Play(c.name));
    Frames(2);
    EXPECT_FALSE(anim->isPlaying());
  }
}

TEST_F(ClipFileTest, ABrokenInlineClipRejectsTheSceneWithItsLine) {
  auto doc = JsonDocument::Parse(R"({ "objects": [ { "name": "D", "components": [
      { "type": "Animation", "clips": [
        { "name": "Bad",
          "tracks": [ { "property": "position", "keys": [[0, "up"]] } ] } ] } ] } ] })",
                                 "bad.scene.json", nullptr);
  ASSERT_TRUE(doc);
  LoadError err;
  // A broken clip file only costs its own clip, but a broken clip inside the scene text makes the
  // whole Instantiate fail.
  EXPECT_FALSE(engine->scenes().Instantiate(*doc, &err));
  // Counted in the scene's text, where the bad key "up" stands on the fourth line.
  EXPECT_EQ(err.line, 4) << err.ToString();
  // The clip's own pointer is joined to the place of the clip in the scene; the final 1 is the
  // key's value, after its time at 0.
  EXPECT_NE(err.path.find("/clips/0/tracks/0/keys/0/1"), std::string::npos) << err.ToString();
}

}  // namespace
}  // namespace wh::test
