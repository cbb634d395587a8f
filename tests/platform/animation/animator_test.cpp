// The Animator state machine: parameters, transitions, state speed, events and the look-at pass.
#include "platform/animation/animator.h"
#include "platform/core/scene.h"
#include "probe.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

// A clip that writes `value` into Probe.alpha for its whole length.
ClipPtr Marker(const std::string& name, float value, float length = 1,
               const std::string& wrap = "once") {
  // Doubled braces come out of fmt::format as single ones, and the arguments fill the braces in
  // order: name, length, wrap, value. The single key at time 0 makes the curve constant, so
  // reading Probe.alpha tells which state's clip was sampled last.
  return ClipFrom(fmt::format(
      R"({{ "name": "{}", "length": {}, "wrap": "{}", "tracks": [
          {{ "path": "", "component": "Probe", "field": "alpha", "keys": [[0, {}]] }} ] }})",
      name, length, wrap, value));
}

AnimatorState State(const std::string& name, ClipPtr clip) {
  AnimatorState s;
  s.name = name;
  s.clip = std::move(clip);
  return s;
}

AnimatorParameter Param(const std::string& name, AnimatorParameterType type) {
  AnimatorParameter p;
  p.name = name;
  p.type = type;
  return p;
}

// `from` may be "*", which the tests use for a transition out of whatever state is current. With
// the defaults there is no condition and no exit time; Go("Jump", "Idle", {}, 1.f) leaves on the
// exit time alone.
AnimatorTransition Go(const std::string& from, const std::string& to,
                      std::vector<AnimatorCondition> conditions = {},
                      std::optional<float> exitTime = {}) {
  AnimatorTransition t;
  t.from = from;
  t.to = to;
  t.conditions = std::move(conditions);
  t.exitTime = exitTime;
  return t;
}

// The threshold matters to the comparing modes; If and IfNot are used here with 0.
AnimatorCondition When(const std::string& p, AnimatorConditionMode m, float threshold = 0) {
  return {p, m, threshold};
}

// Fixture with one Enemy that carries a Probe. The members initialise in the order written, so
// `enemy` has to stay above `probe`. A test calls Build(), fills in the animator's data and then
// calls Run().
class AnimatorTest : public EngineTest {
 protected:
  GameObject* enemy = Make("Enemy");
  Probe* probe = enemy->AddComponent<Probe>();
  Animator* animator = nullptr;
  // Built on first use so that each test can fill in the data first.
  Animator* Build() {
    // The object goes inactive before the component is added, so parameters, states and
    // transitions are all in place when Run() activates it.
    enemy->SetActive(false);
    animator = enemy->AddComponent<Animator>();
    return animator;
  }
  void Run() { enemy->SetActive(true); }
};

TEST_F(AnimatorTest, TriggerFiresOneTransitionAndIsConsumed) {
  using M = AnimatorConditionMode;
  Build();
  animator->parameters = {Param("Jump", AnimatorParameterType::Trigger)};
  animator->states = {State("Idle", Marker("idle", 1, 1, "loop")),
                      State("Jump", Marker("jump", 2))};
  // The "*" transition can also be taken from Idle, so a trigger that stayed set would send the
  // machine back to Jump. Exit time 1 is the end of Jump's clip, whose length is 1.
  animator->transitions = {Go("*", "Jump", {When("Jump", M::If)}), Go("Jump", "Idle", {}, 1.f)};
  Run();
  Frames(5);
  EXPECT_EQ(animator->currentState(), "Idle");
  EXPECT_FLOAT_EQ(probe->alpha, 1);
  animator->SetTrigger("Jump");
  animator->SetTrigger("Jump");  // set twice before the frame: still one transition
  Frames(1);
  EXPECT_EQ(animator->currentState(), "Jump");
  EXPECT_FLOAT_EQ(probe->alpha, 2);
  Frames(60);  // Jump's exit time passes: back to Idle, and the trigger does not fire again
  EXPECT_EQ(animator->currentState(), "Idle");
  // Two more seconds, or two rounds of the idle loop. A trigger left over from the second
  // SetTrigger would show up here as another Jump.
  Frames(120);
  EXPECT_EQ(animator->currentState(), "Idle");
  EXPECT_FLOAT_EQ(probe->alpha, 1);
}

TEST_F(AnimatorTest, AnIntParameterPicksTheKillClip) {
  using M = AnimatorConditionMode;
  for (int hit : {0, 1, 2}) {
    // `animator` is null on the first pass, so nothing is destroyed then. Later passes destroy the
    // enemy of the pass before, and `enemy` and `probe` must point to the new object before
    // Build(), which works on `enemy`.
    if (animator) engine->Destroy(enemy);
    Frames(1);
    enemy = Make("Enemy");
    probe = enemy->AddComponent<Probe>();
    Build();
    animator->parameters = {Param("HitID", AnimatorParameterType::Int),
                            Param("HitPlayer", AnimatorParameterType::Trigger),
                            Param("Magnitude", AnimatorParameterType::Float)};
    // Walk comes first in the list and no default state is named, so the machine starts in it. Its
    // value -1 cannot be mistaken for a kill clip's 10, 11 or 12.
    animator->states = {State("Walk", Marker("walk", -1, 1, "loop"))};
    animator->transitions.clear();
    // The three transitions share the trigger and differ in the HitID they ask for. With HitID 1,
    // the one with threshold 1 passes, so the state is Kill1 and alpha becomes 10 + 1 = 11.
    for (int k = 0; k < 3; ++k) {
      std::string name = "Kill" + std::to_string(k);
      animator->states.push_back(State(name, Marker(name, 10.f + k, 2)));
      animator->transitions.push_back(
          Go("*", name, {When("HitPlayer", M::If), When("HitID", M::Equals, float(k))}));
    }
    Run();
    Frames(3);
    // The number alone must not move the machine, because both conditions of a transition have to
    // hold.
    animator->SetInteger("HitID", hit);
    Frames(3);
    EXPECT_EQ(animator->currentState(), "Walk") << "no trigger yet";
    animator->SetTrigger("HitPlayer");
    // One frame has to be enough both to take the transition and to write the new clip's value.
    Frames(1);
    EXPECT_EQ(animator->currentState(), "Kill" + std::to_string(hit));
    EXPECT_FLOAT_EQ(probe->alpha, 10.f + hit);
  }
}

TEST_F(AnimatorTest, ConditionsCompareParameters) {
  using M = AnimatorConditionMode;
  // One row for each comparison. `value` is a float for all types and is converted by the setter
  // calls below; for Bool, nonzero means true. The second row puts the value exactly on the
  // threshold: 0.1 is not greater than 0.1, so Greater is strict.
  struct Case {
    AnimatorParameterType type;
    M mode;
    float threshold;
    float value;
    bool moves;
  } cases[] = {
      {AnimatorParameterType::Float, M::Greater, 0.1f, 0.5f, true},
      {AnimatorParameterType::Float, M::Greater, 0.1f, 0.1f, false},
      {AnimatorParameterType::Float, M::Less, 0.1f, 0.05f, true},
      {AnimatorParameterType::Int, M::Equals, 2, 2, true},
      {AnimatorParameterType::Int, M::NotEqual, 2, 2, false},
      {AnimatorParameterType::Int, M::NotEqual, 2, 3, true},
      {AnimatorParameterType::Bool, M::If, 0, 1, true},
      {AnimatorParameterType::Bool, M::IfNot, 0, 1, false},
      {AnimatorParameterType::Bool, M::IfNot, 0, 0, true},
  };
  int i = 0;
  for (const Case& c : cases) {
    // `i` goes up here, before the check prints it, so the message counts from one: "case 1" is
    // the first row, on object "A0".
    GameObject* o = Make("A" + std::to_string(i++));
    o->SetActive(false);
    o->AddComponent<Probe>();
    auto* a = o->AddComponent<Animator>();
    a->parameters = {Param("P", c.type)};
    a->states = {State("From", Marker("f", 0)), State("To", Marker("t", 1))};
    a->transitions = {Go("From", "To", {When("P", c.mode, c.threshold)})};
    o->SetActive(true);
    if (c.type == AnimatorParameterType::Float) a->SetFloat("P", c.value);
    if (c.type == AnimatorParameterType::Int) a->SetInteger("P", int(c.value));
    if (c.type == AnimatorParameterType::Bool) a->SetBool("P", c.value != 0);
    Frames(1);
    EXPECT_EQ(a->IsInState("To"), c.moves) << "case " << i;
  }
  // Each setter matches the declared type of "P", so no call may have been reported as a mismatch.
  EXPECT_EQ(log->CountLevel(LogLevel::Warning), 0);
}

TEST_F(AnimatorTest, StateSpeedFollowsAFloatParameterAndEventsFire) {
  Build();
  animator->parameters = {Param("Magnitude", AnimatorParameterType::Float)};
  // The clip has no tracks, just an event that calls Probe's Ping by its registered name. This
  // text does not pass through fmt::format, so its braces are single.
  AnimatorState walk = State("Walk", ClipFrom(R"({ "name": "walk", "length": 1, "wrap": "loop",
      "events": [ { "time": 0.5, "op": "Ping" } ] })"));
  // The parameter's value scales the state's clock. It starts at 0, so the state stands still
  // until SetFloat gives it a speed.
  walk.speedParameter = "Magnitude";
  animator->states = {walk};
  Run();
  Frames(60);
  EXPECT_DOUBLE_EQ(animator->stateTime(), 0) << "Magnitude 0 holds the walk";
  animator->SetFloat("Magnitude", 2);
  Frames(60);  // two seconds of clip: footfalls at 0.5 and 1.5
  // Sixty frames are one second, and at speed 2 that is two seconds of state time. The state time
  // keeps counting across the loop: it reads 2 here, not 0, although the clip is 1 long.
  EXPECT_NEAR(animator->stateTime(), 2, 1e-4);
  EXPECT_EQ(probe->count, 2);
  // Magnitude is still 2, so a running animator would reach 4 in these 60 frames.
  animator->SetEnabled(false);
  Frames(60);
  EXPECT_NEAR(animator->stateTime(), 2, 1e-4) << "a disabled animator holds";
  engine->timeScale = 0;
  animator->SetEnabled(true);
  Frames(60);
  EXPECT_NEAR(animator->stateTime(), 2, 1e-4) << "time scale 0 holds";
}

// The look-at rig: Enemy / Body / Head, with a receiver like the enemy's look-at script.
class LookAtReceiver : public Component, public AnimatorIKReceiver {
 public:
  // While this is false the pass is still counted, but no look-at is set, so the clip's pose
  // should show.
  bool active = false;
  Vec3 target;
  float weight = 1, bodyWeight = 1, clamp = 1;
  // Counted before the `active` check, so a test can tell "was not asked" from "was asked and did
  // nothing".
  int passes = 0;
  void OnAnimatorIK(int layer) override {
    ++passes;
    EXPECT_EQ(layer, 0);
    if (!active) return;
    auto* a = GetComponent<Animator>();
    // Weights and target are given again in each active pass. The tests expect the clip's pose
    // back one frame after `active` goes off, so a look-at must not carry over from an earlier
    // pass.
    a->SetLookAtWeight(weight, bodyWeight, 1, 1, clamp);
    a->SetLookAtPosition(target);
  }
};

// Adds the bones and the receiver to the fixture's enemy. The base class is built first, so
// `enemy` exists when these initialisers run, and each bone needs its parent declared above it.
// The constructor also calls Run(), so these tests start with a live animator.
class LookAtTest : public AnimatorTest {
 protected:
  GameObject* body = Make("Body", enemy);
  GameObject* head = Make("Head", body);
  GameObject* eye = Make("Eye", head);
  LookAtReceiver* ik = enemy->AddComponent<LookAtReceiver>();
  LookAtTest() {
    // Body at 1 plus head at 0.7 puts the head at height 1.7. Targets with y 1.7 are therefore
    // level with it and need yaw alone.
    body->transform.SetLocalPosition({0, 1, 0});
    head->transform.SetLocalPosition({0, 0.7f, 0});
    Build();
    animator->headBone = "Body/Head";
    animator->bodyBone = "Body";
    animator->eyeBones = {"Body/Head/Eye"};
    // The clip holds the head turned 20 degrees to the left.
    animator->states = {State("Idle", ClipFrom(R"({ "name": "idle", "length": 1, "wrap": "loop",
        "tracks": [ { "path": "Body/Head", "property": "rotation", "keys": [[0, [0, -20, 0]]] } ] })"))};
    Run();
  }
  // Angle in degrees between where the head faces and the line from the head to the target; 0 is
  // dead on. It uses world directions, so a turn of the body counts too.
  float HeadError() const {
    return Angle(head->transform.forward(), ik->target - head->transform.position());
  }
};

TEST_F(LookAtTest, FullWeightsTurnTheHeadToTheTarget) {
  ik->active = true;
  // The targets lie to the right and level, to the left and above, and straight ahead and below.
  // Each gets a single frame, so the turn must be complete at once.
  for (Vec3 target : {Vec3{5, 1.7f, 3}, Vec3{-4, 3, 2}, Vec3{0, 0, 6}}) {
    ik->target = target;
    Frames(1);
    EXPECT_LT(HeadError(), 0.5f) << ToString(target);
    EXPECT_LT(Angle(eye->transform.forward(), target - eye->transform.position()), 0.5f);
  }
  EXPECT_GT(ik->passes, 0);
}

TEST_F(LookAtTest, WithThePassOffTheClipPoseShows) {
  ik->active = true;
  ik->target = {5, 1.7f, 0};
  Frames(3);
  ik->active = false;
  Frames(1);
  // DeltaAngle compares around the circle, so a yaw read back as 340 still equals -20.
  EXPECT_NEAR(DeltaAngle(head->transform.localEulerAngles().y, -20), 0, 0.01);
  // The clip has no track for the body, so nothing in it would undo the earlier turn. Identity
  // here shows that the pass leaves no rotation behind.
  EXPECT_NEAR(Angle(body->transform.localRotation(), Quat::identity()), 0, 0.01);

  // An animator whose pass is off never asks its receivers.
  int before = ik->passes;
  animator->ikPass = false;
  ik->active = true;
  Frames(2);
  EXPECT_EQ(ik->passes, before);
  EXPECT_NEAR(DeltaAngle(head->transform.localEulerAngles().y, -20), 0, 0.01);
}

TEST_F(LookAtTest, WeightAndClampLimitTheTurn) {
  ik->active = true;
  // With no share for the body the head makes the whole turn, so the expected angles can be worked
  // out from its animated yaw of -20.
  ik->bodyWeight = 0;
  // The head's animated facing is yaw -20; this target lies at yaw 135, 155 degrees away.
  ik->target = {6, 1.7f, -6};
  Frames(1);
  // The head may turn 90 of the 155 degrees, which leaves 65.
  EXPECT_NEAR(HeadError(), 155 - 90, 0.5) << "clamp 1: at most 90 degrees from the pose";

  ik->clamp = 0;
  Frames(1);
  EXPECT_LT(HeadError(), 0.5f) << "clamp 0: all the way round";

  ik->target = {6, 1.7f, 0};  // yaw 90: 110 degrees away
  ik->weight = 0.5f;
  Frames(1);
  // Half of the 110 degrees is turned and 55 remain; clamp is still 0 and does not cut the turn.
  EXPECT_NEAR(HeadError(), 55, 0.5);

  // The body takes half of its turn; the head turns the rest of the way.
  ik->weight = 1;
  ik->bodyWeight = 1;
  // Height 1 is the body's own height, so its turn is pure yaw: 90 degrees to the target, of which
  // it takes 45.
  ik->target = {6, 1, 0};
  Frames(1);
  EXPECT_NEAR(Angle(body->transform.rotation(), Quat::identity()), 45, 0.5);
  EXPECT_LT(HeadError(), 0.5f);
}

TEST_F(AnimatorTest, UnknownNamesWarnOnceAndChangeNothing) {
  Build();
  animator->parameters = {Param("Speed", AnimatorParameterType::Float)};
  animator->states = {State("Idle", Marker("idle", 1, 1, "loop"))};
  Run();
  // Ten rounds of four bad calls make forty, yet four warnings are expected: one for each kind of
  // mistake, not one for each call.
  for (int i = 0; i < 10; ++i) {
    animator->SetFloat("Sped", 1);
    animator->SetTrigger("Nope");
    animator->Play("Fly");
    animator->SetBool("Speed", true);  // a float, not a bool
    Frames(1);
  }
  EXPECT_EQ(log->CountLevel(LogLevel::Warning), 4);
  EXPECT_EQ(log->Count("no parameter 'Sped'"), 1);
  EXPECT_EQ(log->Count("no state 'Fly'"), 1);
  // The SetBool call on a float parameter must not write to it either.
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0);
  EXPECT_EQ(animator->currentState(), "Idle");
}

TEST_F(AnimatorTest, FromSceneDataWithABadTransitionDroppedWithOneError) {
  // The second transition names a state that does not exist. That costs the transition and one
  // logged error, while the rest of the scene still loads.
  auto doc = JsonDocument::Parse(R"({ "objects": [ { "name": "Police", "components": [
      { "type": "Probe" },
      { "type": "Animator",
        "parameters": [ { "name": "IdleTrigger", "type": "trigger" },
                        { "name": "Calm", "type": "bool", "default": true } ],
        "states": [ { "name": "Stand", "clip": { "name": "stand", "length": 1, "wrap": "loop" } },
                    { "name": "Idle", "clip": { "name": "idle", "length": 1, "tracks": [
                        { "path": "", "component": "Probe", "field": "alpha", "keys": [[0, 5]] } ] } } ],
        "defaultState": "Stand",
        "transitions": [
          { "from": "Stand", "to": "Idle", "conditions": [ { "parameter": "IdleTrigger", "mode": "If" },
                                                           { "parameter": "Calm", "mode": "If" } ] },
          { "from": "Stand", "to": "Sit", "exitTime": 0.5 } ] } ] } ] })",
                                 "police.scene.json", nullptr);
  ASSERT_TRUE(doc);
  LoadError err;
  ASSERT_TRUE(engine->scenes().Instantiate(*doc, &err)) << err.ToString();
  EXPECT_EQ(Errors(), 1);
  EXPECT_TRUE(log->Contains("unknown state 'Sit'"));
  GameObject* police = engine->Find("Police");
  auto* a = police->GetComponent<Animator>();
  // Calm is true from its default, but the transition also needs IdleTrigger, so Stand holds. The
  // second also runs past 0.5, when the dropped transition would have been due.
  Frames(60);
  EXPECT_EQ(a->currentState(), "Stand");
  EXPECT_TRUE(TypeRegistry::Call(a, "SetTrigger", std::string("IdleTrigger")));
  Frames(1);
  EXPECT_EQ(a->currentState(), "Idle");
  EXPECT_FLOAT_EQ(police->GetComponent<Probe>()->alpha, 5);

  // An unknown condition mode fails the whole load, unlike an unknown state.
  auto bad = JsonDocument::Parse(R"({ "objects": [ { "name": "X", "components": [
      { "type": "Animator", "transitions": [ { "from": "*", "to": "A",
          "conditions": [ { "parameter": "P", "mode": "Bigger" } ] } ] } ] } ] })",
                                 "bad.scene.json", nullptr);
  ASSERT_TRUE(bad);
  EXPECT_FALSE(engine->scenes().Instantiate(*bad, &err));
  // Lines count from the start of the raw string, and "Bigger" stands on the third. Rewrapping the
  // JSON changes the expected number.
  EXPECT_EQ(err.line, 3) << err.ToString();
}

}  // namespace
}  // namespace wh::test
