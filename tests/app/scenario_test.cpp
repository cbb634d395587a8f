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
    Log::Infof("probe hit {}", n);
  }
  void Update() override {
    sawCrouch = sawCrouch || Input::Get().GetButtonDown("Crouch");
    vertical = Input::Get().GetAxis("Vertical");
  }
};
WH_COMPONENT(Probe) {
  t.Op("Hit", &Probe::Hit);
}

class ScenarioTest : public EngineTest {
 public:
  Scenario& Run(const std::string& text, LoadError* err = nullptr) {
    std::string path = data.path() + "/s.json";
    std::ofstream(path) << text;
    Scenario& s = engine->service<Scenario>();
    LoadError e;
    loaded = s.Load(path, err ? err : &e);
    return s;
  }
  bool loaded = false;
  Probe* probe = Make("Probe")->AddComponent<Probe>();
};

TEST_F(ScenarioTest, PressesHoldsAndCallsAtTheirTimes) {
  Scenario& s = Run(R"({ "steps": [
      { "at": 0.5, "press": "Crouch" },
      { "at": 1, "axis": "Vertical", "value": 1, "for": 1 },
      { "at": 1.5, "call": "Probe", "component": "Probe", "op": "Hit", "arg": 4 },
      { "expect": "probe hit 4", "before": 2 } ] })");
  ASSERT_TRUE(loaded);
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
  EXPECT_NE(s.failure().find("step 4 failed"), std::string::npos) << s.failure();
  EXPECT_EQ(engine->exitCode(), 1);
}

TEST_F(ScenarioTest, BrokenScenariosAreRejectedWithLineAndField) {
  struct {
    const char* text;
    const char* message;
    int line;
  } cases[] = {
      {"{ \"steps\": [\n { \"at\": 1, \"dance\": true } ] }", "unknown step", 2},
      {"{ \"steps\": [\n\n { \"call\": \"Probe\", \"component\": \"Nope\", \"op\": \"Hit\" } ] }",
       "unknown component 'Nope'", 3},
      {"{ \"steps\": [ { \"expect\": \"(\", \"regex\": true } ] }", "bad pattern", 1},
      {"{ \"steps\": [ { \"at\": \"soon\", \"quit\": true } ] }", "numbers of seconds", 1},
      {"[1, 2]", "a scenario is an object", 1},
  };
  for (auto& c : cases) {
    LoadError err;
    Run(c.text, &err);
    EXPECT_FALSE(loaded);
    EXPECT_NE(err.message.find(c.message), std::string::npos) << err.ToString();
    EXPECT_EQ(err.line, c.line) << err.ToString();
  }
}

TEST_F(ScenarioTest, ACallOnAMissingObjectFailsTheRun) {
  Scenario& s = Run(R"({ "steps": [
      { "at": 0.1, "call": "Nobody", "component": "Probe", "op": "Hit", "arg": 1 } ] })");
  Seconds(0.5f);
  EXPECT_TRUE(s.failed());
  EXPECT_NE(s.failure().find("no object 'Nobody'"), std::string::npos);
}

}  // namespace
}  // namespace wh::test
