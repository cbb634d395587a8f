/*
 * Writes small JSON scenarios to a file, loads them into the engine's Scenario service and steps
 * frames while their steps press inputs, call component methods and wait for log lines. Loading
 * and running are separate: Run only loads, and time passes through Seconds or RunToEnd. A Probe
 * in the scene records the input and calls that reach it, and its log lines are what the
 * expectations match. Results are read back from the loaded flag, the scenario's failure text and
 * the exit codes.
 */
#include <algorithm>
#include <fstream>

#include "app/scenario.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

class Probe : public Component {
 public:
  int calls = 0, lastArg = 0;
  bool sawCrouch = false;
  float vertical = 0;
  void Hit(int n) {
    ++calls;
    lastArg = n;
    // This text is what the "expect" steps look for, so the scenarios below depend on its exact
    // wording.
    Log::Infof("probe hit {}", n);
  }
  // Logs a single line of n letters, which gives the regex cases a very long input.
  void Long(int n) { Log::Info(std::string(static_cast<size_t>(n), 'a')); }
  void Update() override {
    // Latched, so that a press seen in one Update can still be checked many frames later. The axis
    // below is overwritten on each Update instead, so its release shows too.
    sawCrouch = sawCrouch || Input::Get().GetButtonDown("Crouch");
    vertical = Input::Get().GetAxis("Vertical");
  }
};
WH_COMPONENT(Probe) {
  // The names given here are the ones a scenario's "op" field uses to reach the methods.
  t.Op("Hit", &Probe::Hit).Op("Long", &Probe::Long);
}

class ScenarioTest : public EngineTest {
 public:
  Scenario& Run(const std::string& text, LoadError* err = nullptr) {
    std::string path = data.path() + "/s.json";
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before Load reads it.
    std::ofstream(path) << text;
    Scenario& s = engine->service<Scenario>();
    LoadError e;
    loaded = s.Load(path, err ? err : &e);
    return s;
  }
  // Steps frames until the run ends, but never past `frames`; returns the exit code.
  int RunToEnd(const std::string& text, long frames) {
    Scenario& s = Run(text);
    EXPECT_TRUE(loaded) << text;
    for (long f = 0; f < frames && !engine->quitRequested(); ++f) engine->Frame();
    EXPECT_TRUE(engine->quitRequested()) << text;
    // A run can fail while frames are stepped or when it is finished; taking the larger code lets
    // a failure from either one show.
    return std::max(engine->exitCode(), s.Finish());
  }
  bool loaded = false;
  // Made with the fixture, so each test starts with a Probe in its scene. A test that calls
  // Restart has to make it again.
  Probe* probe = Make("Probe")->AddComponent<Probe>();
};

TEST_F(ScenarioTest, PressesHoldsAndCallsAtTheirTimes) {
  Scenario& s = Run(R"({ "steps": [
      { "at": 0.5, "press": "Crouch" },
      { "at": 1, "axis": "Vertical", "value": 1, "for": 1 },
      { "at": 1.5, "call": "Probe", "component": "Probe", "op": "Hit", "arg": 4 },
      { "expect": "probe hit 4", "before": 2 } ] })");
  ASSERT_TRUE(loaded);
  // The waits add up to times on either side of each step: 0.45 and 0.55 around the press at 0.5,
  // 1.05 inside the axis hold from 1 to 2, 1.55 just after the call, and 2.15 after the release.
  Seconds(0.45f);
  EXPECT_FALSE(probe->sawCrouch);
  Seconds(0.1f);
  EXPECT_TRUE(probe->sawCrouch);
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(probe->vertical, 1);
  Seconds(0.5f);
  EXPECT_EQ(probe->lastArg, 4);
  Seconds(0.6f);
  EXPECT_FLOAT_EQ(probe->vertical, 0);   // released after its second
  EXPECT_TRUE(engine->quitRequested());  // nothing left to do
  EXPECT_EQ(s.Finish(), 0);
}

TEST_F(ScenarioTest, ExpectationsHoldInOrder) {
  // "probe hit 1" comes before "probe hit 2" has been met, so the second expectation of 1 waits
  // for a later line and fails.
  Scenario& s = Run(R"({ "steps": [
      { "at": 0.1, "call": "Probe", "component": "Probe", "op": "Hit", "arg": 1 },
      { "at": 0.2, "call": "Probe", "component": "Probe", "op": "Hit", "arg": 2 },
      { "expect": "probe hit 2" },
      { "expect": "probe hit 1", "before": 1 } ] })");
  ASSERT_TRUE(loaded);
  Seconds(1.2f);
  EXPECT_TRUE(s.failed());
  // Steps are counted from one, calls and expectations together, so the second expectation is step
  // 4.
  EXPECT_NE(s.failure().find("step 4 failed"), std::string::npos) << s.failure();
  EXPECT_EQ(engine->exitCode(), 1);
}

TEST_F(ScenarioTest, BrokenScenariosAreRejectedWithLineAndField) {
  // More steps than a run looks at each frame.
  std::string many = "{ \"steps\": [\n";
  // The bound is inclusive, which makes one step more than the limit: 10001 against 10000. Each
  // step ends in a comma, and the last comma is then turned into the closing bracket.
  for (size_t i = 0; i <= Scenario::kMaxSteps; ++i) many += "{ \"back\": true },";
  many.back() = ']';
  many += " }";
  struct {
    std::string text;
    const char* message;
    int line;
  } cases[] = {
      {many, "at most 10000 steps, not 10001", 1},
      {"{ \"steps\": [\n { \"at\": 1, \"dance\": true } ] }", "unknown step", 2},
      {"{ \"steps\": [\n\n { \"call\": \"Probe\", \"component\": \"Nope\", \"op\": \"Hit\" } ] }",
       "unknown component 'Nope'", 3},
      {"{ \"steps\": [ { \"expect\": \"(\", \"regex\": true } ] }", "bad pattern", 1},
      {"{ \"steps\": [ { \"at\": \"soon\", \"quit\": true } ] }", "numbers of seconds", 1},
      {"[1, 2]", "a scenario is an object", 1},
      // Fields of the wrong kind, and numbers the engine's floats cannot hold.
      {"{ \"steps\": [\n { \"expect\": \"x\", \"regex\": \"yes\" } ] }", "step 1: true or false",
       2},
      {"{ \"steps\": [ { \"press\": 5 } ] }", "a button name", 1},
      {"{ \"steps\": [ { \"axis\": \"Vertical\", \"value\": \"up\" } ] }", "number \"value\"", 1},
      {"{ \"steps\": [ { \"axis\": \"Vertical\", \"value\": 1e39 } ] }", "out of range", 1},
      {"{ \"steps\": [ { \"call\": [\"Probe\"], \"component\": \"Probe\", \"op\": \"Hit\" } ] }",
       "an object path", 1},
      {"{ \"steps\": [ { \"call\": \"Probe\", \"component\": \"Probe\", \"op\": \"Hit\",\n"
       "  \"arg\": [1] } ] }",
       "an argument is", 2},
      {"{ \"steps\": [ { \"call\": \"Probe\", \"component\": \"Probe\", \"op\": \"Hit\", "
       "\"arg\": 9999999999 } ] }",
       "an argument is", 1},
      {"{ \"steps\": [ { \"load\": null } ] }", "a scene name", 1},
      {"{ \"steps\": [ { \"back\": 1 }, { \"quit\": 1 },\n { \"at\": 1e300, \"quit\": true } ] }",
       "step 3: a number of seconds out of range", 2},
      {"{ \"steps\": [ { \"at\": 1, \"axis\": \"Vertical\", \"value\": 1, \"for\": 1e308 } ] }",
       "out of range", 1},
      {"{ \"steps\": [ { \"expect\": \"x\", \"before\": -1 } ] }", "0 or more", 1},
      {"{ \"steps\": [ { \"expect\": \"x\", \"regex\": true, \"before\": 1e400 } ] }", "", 0},
      {"{ \"steps\": { \"at\": 1 } }", "a scenario is an object", 1},
      {"{ \"steps\": [ 7 ] }", "a step is an object", 1},
  };
  // The cases share one engine and overwrite the same file, since none of them should get as far
  // as running.
  for (auto& c : cases) {
    LoadError err;
    Run(c.text, &err);
    EXPECT_FALSE(loaded) << c.text;
    EXPECT_NE(err.message.find(c.message), std::string::npos) << err.ToString();
    EXPECT_NE(err.file.find("s.json"), std::string::npos) << err.ToString();
    // A line of 0 in the table leaves the line number unchecked.
    if (c.line) {
      EXPECT_EQ(err.line, c.line) << err.ToString();
    }
  }
}

TEST_F(ScenarioTest, HostileRunsEndWithinTheirLimit) {
  // Sixty frames for each second of the longest limit, and two to spare: a limit of 600 s gives
  // 36002 frames.
  const long frameLimit = static_cast<long>(Scenario::kMaxLimit * 60) + 2;
  const std::string hugeLine = R"({ "at": 0.1, "call": "Probe", "component": "Probe", "op": "Long",
      "arg": 200000 })";
  // The codes expected here are 0 when the steps are done, 1 when an expectation fails and 4 when
  // the run is stopped at its limit. Of the two patterns, the first matches a line made of the
  // letter a alone, while the second needs a b or c at the end and so cannot.
  struct {
    std::string text;
    int code;
    const char* line;  // a log line of the end, if any
  } cases[] = {
      {R"({ "steps": [] })", 0, nullptr},
      {R"({ "steps": [ { "at": 1, "axis": "Vertical", "value": 1, "for": 1e30 } ] })", 4,
       "stopped at its limit of 600 s"},
      {R"({ "steps": [ { "at": 1e30, "quit": true } ] })", 4, "step 1 has not ended"},
      {R"({ "steps": [ { "expect": "never logged" } ] })", 4, "stopped at its limit of 60 s"},
      // Backtracking engines overflow their stack on a long line or take exponential time.
      {R"({ "steps": [ )" + hugeLine +
           R"(, { "expect": "^(a|aa)*$", "regex": true, "before": 1 } ] })",
       0, "step 2 met"},
      {R"({ "steps": [ )" + hugeLine +
           R"(, { "expect": "(a*)*(b|c{1,3}){1,9}$", "regex": true, "before": 1 } ] })",
       1, "step 2 failed"},
  };
  for (auto& c : cases) {
    // The order matters: the new engine needs its own Probe before the scenario calls it, and the
    // log outlives a restart, so lines of the previous case must go or Contains could find them.
    Restart();
    probe = Make("Probe")->AddComponent<Probe>();
    log->lines.clear();
    EXPECT_EQ(RunToEnd(c.text, frameLimit), c.code) << c.text;
    if (c.line) {
      EXPECT_TRUE(log->Contains(c.line)) << c.text;
    }
    EXPECT_LE(engine->realtime(), Scenario::kMaxLimit + 0.1);
  }
}

TEST_F(ScenarioTest, ALineCountsOnlyWithinItsWindowAndNeverTheScenariosOwn) {
  struct {
    const char* steps;
    int code;
  } cases[] = {
      // Logged at 0.5, before the window opens: waiting until 1 s must not make it count.
      {R"({ "at": 0.5, "call": "Probe", "component": "Probe", "op": "Hit", "arg": 1 },
          { "expect": "probe hit 1", "after": 1, "before": 2 })",
       1},
      {R"({ "at": 0.5, "call": "Probe", "component": "Probe", "op": "Hit", "arg": 1 },
          { "at": 1.5, "call": "Probe", "component": "Probe", "op": "Hit", "arg": 1 },
          { "expect": "probe hit 1", "after": 1, "before": 2 })",
       0},
      // Logged after the window closed.
      {R"({ "at": 1.5, "call": "Probe", "component": "Probe", "op": "Hit", "arg": 1 },
          { "expect": "probe hit 1", "before": 1 },
          { "at": 3, "quit": true })",
       1},
      // The scenario's "met" line repeats the text; it is not the game's.
      {R"({ "at": 0.5, "call": "Probe", "component": "Probe", "op": "Hit", "arg": 1 },
          { "expect": "probe hit 1" },
          { "expect": "probe hit 1", "before": 1 })",
       1},
  };
  for (auto& c : cases) {
    Restart();
    probe = Make("Probe")->AddComponent<Probe>();
    // Five seconds of frames, which is past the latest time in the table, the quit at 3 s.
    EXPECT_EQ(RunToEnd(std::string(R"({ "steps": [ )") + c.steps + " ] }", 60 * 5), c.code)
        << c.steps;
  }
}

TEST_F(ScenarioTest, ACallOnAMissingObjectFailsTheRun) {
  // The component and op are real ones, so the object's name is the one thing left to fail on.
  Scenario& s = Run(R"({ "steps": [
      { "at": 0.1, "call": "Nobody", "component": "Probe", "op": "Hit", "arg": 1 } ] })");
  Seconds(0.5f);
  EXPECT_TRUE(s.failed());
  EXPECT_NE(s.failure().find("no object 'Nobody'"), std::string::npos);
}

}  // namespace
}  // namespace wh::test
