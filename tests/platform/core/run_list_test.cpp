// Which components Start and Update in a frame when the frame itself enables, disables,
// reparents, destroys or adds them: the run list follows every change.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

// Set by the RunListTest constructor and cleared by its destructor. Hooks write through it with no
// null check, so a Hook may Start or Update only while such a fixture is alive.
std::vector<std::string>* gSteps = nullptr;

class Hook : public Component {
 public:
  // A one-shot action that a case plants on "a" to change the scene in the middle of the Update
  // pass.
  std::function<void()> onUpdate;
  void Start() override { gSteps->push_back(name() + ".Start"); }
  void Update() override {
    gSteps->push_back(name() + ".Update");
    // The exchange empties the member before the call, so the action runs in one frame and not in
    // the next. The local copy also keeps the callable alive while it disables, moves or destroys
    // things. The step is noted first, so "a.Update" precedes whatever the action causes.
    if (auto f = std::exchange(onUpdate, nullptr)) f();
  }
};
class FirstHook : public Hook {};
WH_COMPONENT(Hook) {}
WH_COMPONENT(FirstHook) {
  // A lower order runs earlier: at -5, a FirstHook made after "a" and "b" still updates before
  // them.
  t.Order(-5).Base<Hook>();
}

struct RunListCase {
  const char* name;
  // Changes the steady scene of hooks "a" and "b" and the inactive "box"; then come the steps of
  // the next frame and of the one after.
  std::function<void(EngineTest&, Hook* a, Hook* b, GameObject* box)> change;
  // Each list is the whole frame, Start steps included, and is compared in exact order.
  std::vector<std::string> frame1, frame2;
};
// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const RunListCase& c, std::ostream* os) {
  *os << c.name;
}

class RunListTest : public EngineTest, public ::testing::WithParamInterface<RunListCase> {
 protected:
  RunListTest() { gSteps = &steps; }
  ~RunListTest() override { gSteps = nullptr; }
  std::vector<std::string> steps;
};

// The change runs between frames; most cases use it to plant an action that then fires inside the
// next frame's Update of "a".
TEST_P(RunListTest, FollowsChanges) {
  Hook* a = Make("a")->AddComponent<Hook>();
  Hook* b = Make("b")->AddComponent<Hook>();
  GameObject* box = Make("box");
  box->SetActive(false);
  // Gets the Start calls of "a" and "b" out of the way, so neither shows up again in the expected
  // steps.
  Frames(2);
  GetParam().change(*this, a, b, box);
  // Drops the steps of the settling frames; without this they would be counted in frame1.
  steps.clear();
  Frames(1);
  EXPECT_EQ(steps, GetParam().frame1) << "the frame of the change";
  steps.clear();
  Frames(1);
  EXPECT_EQ(steps, GetParam().frame2) << "the frame after";
}

using S = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Changes, RunListTest,
    ::testing::Values(RunListCase{"EnabledDuringUpdateStartsNextFrame",
                                  [](EngineTest& t, Hook* a, Hook*, GameObject*) {
                                    // "c" is disabled before any frame has run, so it has not
                                    // started. Enabling it inside the Update of "a" is too late
                                    // for that frame; in the next one its Start comes before every
                                    // Update, and its own Update comes last because it was made
                                    // last.
                                    Hook* c = t.Make("c")->AddComponent<Hook>();
                                    c->SetEnabled(false);
                                    a->onUpdate = [c] { c->SetEnabled(true); };
                                  },
                                  S{"a.Update", "b.Update"},
                                  S{"c.Start", "a.Update", "b.Update", "c.Update"}},
                      RunListCase{"DisabledDuringUpdateSkipsAtOnce",
                                  [](EngineTest&, Hook* a, Hook* b, GameObject*) {
                                    // "b" comes after "a" in the pass, so its missing Update shows
                                    // that the change counts within the running frame.
                                    a->onUpdate = [b] { b->SetEnabled(false); };
                                  },
                                  S{"a.Update"}, S{"a.Update"}},
                      RunListCase{"ComponentDestroyedDuringUpdateSkipsAtOnce",
                                  [](EngineTest& t, Hook* a, Hook* b, GameObject*) {
                                    // Destroying the component alone takes effect at once, unlike
                                    // destroying its object in the next case.
                                    a->onUpdate = [&t, b] { t.engine->Destroy(b); };
                                  },
                                  S{"a.Update"}, S{"a.Update"}},
                      // Its object goes at the end of the frame; until then its components run.
                      RunListCase{"ObjectDestroyedDuringUpdateGoesAtTheEndOfTheFrame",
                                  [](EngineTest& t, Hook* a, Hook* b, GameObject*) {
                                    a->onUpdate = [&t, b] { t.engine->Destroy(b->gameObject()); };
                                  },
                                  S{"a.Update", "b.Update"}, S{"a.Update"}},
                      RunListCase{"MovedUnderAnInactiveObjectStopsAtOnce",
                                  [](EngineTest&, Hook* a, Hook* b, GameObject* box) {
                                    // "b" stays enabled itself; it stops because its new parent is
                                    // inactive.
                                    a->onUpdate = [b, box] { b->gameObject()->SetParent(box); };
                                  },
                                  S{"a.Update"}, S{"a.Update"}},
                      RunListCase{"MovedOutOfAnInactiveObjectRunsNextFrame",
                                  [](EngineTest&, Hook* a, Hook* b, GameObject* box) {
                                    // Moved in before the frame, so "b" is already out of the run
                                    // when "a" updates. It returns without a second Start, having
                                    // started during the settling frames.
                                    b->gameObject()->SetParent(box);
                                    a->onUpdate = [b] { b->gameObject()->SetParent(nullptr); };
                                  },
                                  S{"a.Update"}, S{"a.Update", "b.Update"}},
                      RunListCase{"ActivatedObjectJoinsInSceneOrder",
                                  [](EngineTest&, Hook* a, Hook*, GameObject* box) {
                                    // This hook sits on an inactive object, so its first Start
                                    // waits for the activation. "box" was made after "a" and "b"
                                    // and therefore updates after them.
                                    box->AddComponent<Hook>();
                                    a->onUpdate = [box] { box->SetActive(true); };
                                  },
                                  S{"a.Update", "b.Update"},
                                  S{"box.Start", "a.Update", "b.Update", "box.Update"}},
                      RunListCase{"AddedTypeWithAnEarlierOrderRunsFirst",
                                  [](EngineTest& t, Hook*, Hook*, GameObject*) {
                                    // Added between frames rather than during Update, so it starts
                                    // and updates in the very next frame.
                                    t.Make("late")->AddComponent<FirstHook>();
                                  },
                                  S{"late.Start", "late.Update", "a.Update", "b.Update"},
                                  S{"late.Update", "a.Update", "b.Update"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wh::test
