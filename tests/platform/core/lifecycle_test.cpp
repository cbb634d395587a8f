/*
 * Checks the order of component callbacks by having recorders write lines such as a.Awake to a
 * journal, then comparing positions and counts in it. Each table case has a run step, which builds
 * objects or loads a scene and steps frames, and a check step, which sees nothing but the journal.
 * Recorders get their journal through the static Recorder::defaultJournal, which has to be set
 * while they are created and is cleared afterwards. The journal must outlive the engine, since
 * ending the engine still causes callbacks.
 */
#include <functional>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "recorder.h"
#include "support/engine_fixture.h"

namespace wh::test {
WH_COMPONENT(Recorder) {
  t.Field("id", &Recorder::id);
}
// Types that declare an execution order: before and after the default 0.
class EarlyRecorder : public Recorder {};
class LateRecorder : public Recorder {};
WH_COMPONENT(EarlyRecorder) {
  t.Order(-10).Base<Recorder>();
}
WH_COMPONENT(LateRecorder) {
  t.Order(10).Base<Recorder>();
}
namespace {

// Notes go under the object's name.
Recorder* AddRecorder(GameObject* o, Journal& j) {
  // Set before the component exists: a journal handed over after AddComponent returned would miss
  // the callbacks that run while the component is being added.
  Recorder::defaultJournal = &j;
  auto* r = o->AddComponent<Recorder>();
  Recorder::defaultJournal = nullptr;
  return r;
}

// Spawns another object from its Update, once.
class Spawner : public Component {
 public:
  Journal* journal = nullptr;
  bool spawned = false;
  void Update() override {
    // Without this flag each frame would add another object named "late", and the journal
    // positions looked up by that name would be ambiguous.
    if (spawned) return;
    spawned = true;
    AddRecorder(engine().CreateObject("late"), *journal);
  }
};

struct LifecycleCase;
// GoogleTest finds PrintTo by argument type and uses it to show the case's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const LifecycleCase& c, std::ostream* os);
struct LifecycleCase {
  const char* name;
  std::function<void(EngineTest&, Journal&)> run;
  std::function<void(const Journal&)> check;
};
void PrintTo(const LifecycleCase& c, std::ostream* os) {
  *os << c.name;
}

// EngineTest already brings in testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class LifecycleTest : public EngineTest, public ::testing::WithParamInterface<LifecycleCase> {};

TEST_P(LifecycleTest, Order) {
  // This local dies at the end of the body, while the engine is a fixture member and would live
  // longer, hence the explicit reset at the end.
  Journal j;
  GetParam().run(*this, j);
  GetParam().check(j);
  engine.reset();  // its objects' OnDestroy still writes to the journal
}

// Loads a scene of tests/fixtures/scenes and runs three frames.
void LoadFixture(EngineTest& t, Journal& j, const char* scene) {
  EngineOptions o;
  o.assetsDir = std::string(WH_SOURCE_DIR) + "/tests/fixtures";
  // The old engine ends before its replacement is built, so the two never overlap.
  t.engine.reset();
  t.engine = std::make_unique<Engine>(o);
  Recorder::defaultJournal = &j;
  t.engine->scenes().LoadScene(scene);
  // The scene is loaded at the end of the first of these frames, so the default journal must stay
  // set until they have run, not just until LoadScene returns.
  t.Frames(3);
  Recorder::defaultJournal = nullptr;
}
// Objects "a" and "b", each with a Recorder.
void LoadTwo(EngineTest& t, Journal& j) {
  LoadFixture(t, j, "two");
}
// The registry-like early type written last, a late type early, plain ones between.
void LoadRegistryLast(EngineTest& t, Journal& j) {
  LoadFixture(t, j, "registry_last");
}

// The journal's lines for one callback, in the order they ran.
std::vector<std::string> Calls(const Journal& j, const std::string& what) {
  std::vector<std::string> out;
  // A line counts when it ends in a dot followed by the callback's name, and what stands before
  // the dot is kept. For "Awake", "registry.Awake" gives "registry". Asking for "Enable" would not
  // match "a.OnEnable", because the character before it is not a dot, and marker lines such as
  // "off" are passed over.
  for (auto& l : j.lines)
    if (l.size() > what.size() && l.compare(l.size() - what.size(), what.size(), what) == 0 &&
        l[l.size() - what.size() - 1] == '.')
      out.push_back(l.substr(0, l.size() - what.size() - 1));
  return out;
}
using Names = std::vector<std::string>;

// The last argument makes the case name part of the test name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, LifecycleTest,
    ::testing::Values(
        LifecycleCase{"AwakeBeforeAnyStartOfTheSameLoad", LoadTwo,
                      [](const Journal& j) {
                        // This rules out a load that finishes object a completely before it turns
                        // to b.
                        EXPECT_LT(j.Index("b.Awake"), j.Index("a.Start"));
                        EXPECT_LT(j.Index("a.Awake"), j.Index("a.OnEnable"));
                        EXPECT_LT(j.Index("a.OnEnable"), j.Index("a.Start"));
                      }},
        LifecycleCase{"StartOnceBeforeFirstUpdate", LoadTwo,
                      [](const Journal& j) {
                        EXPECT_EQ(j.Count("a.Start"), 1);
                        EXPECT_LT(j.Index("a.Start"), j.Index("a.Update"));
                        EXPECT_EQ(j.Count("a.Update"),
                                  2);  // load at frame 1's end, 2 frames left
                      }},
        LifecycleCase{"ExecutionOrderBeforeSceneOrderInEveryStep", LoadRegistryLast,
                      [](const Journal& j) {
                        // Early types first (in scene order), then the default
                        // ones, then late ones: whatever the file's order.
                        Names want{"registry2", "registry", "manager", "panel", "beside", "late"};
                        EXPECT_EQ(Calls(j, "Awake"), want);
                        EXPECT_EQ(Calls(j, "OnEnable"), want);
                        EXPECT_EQ(Calls(j, "Start"), want);
                        Names updates = Calls(j, "Update");
                        // Three frames with the load at the end of the first leave two updates for
                        // each of the six recorders, 12 lines in all. The first six are one full
                        // pass and must follow the same order as the other callbacks.
                        ASSERT_EQ(updates.size(), 2 * want.size());
                        EXPECT_EQ(Names(updates.begin(), updates.begin() + 6), want);
                        // Each Awake comes with its OnEnable, before the next Awake.
                        EXPECT_EQ(j.Index("registry.OnEnable"), j.Index("registry.Awake") + 1);
                        // Late is the last to wake and registry2 the first to start, so this one
                        // comparison puts the whole Awake pass before the whole Start pass.
                        EXPECT_LT(j.Index("late.Awake"), j.Index("registry2.Start"));
                      }},
        LifecycleCase{"ExecutionOrderInsideAnActivatedSubtree",
                      [](EngineTest& t, Journal& j) {
                        GameObject* root = t.Make("root");
                        // Switched off before the components are added, so that they wait and the
                        // whole subtree wakes together in the SetActive(true) below.
                        root->SetActive(false);
                        AddRecorder(root, j);
                        GameObject* child = t.Make("child", root);
                        Recorder::defaultJournal = &j;
                        child->AddComponent<LateRecorder>();
                        // Added last but expected to wake first. The id gives it its own name in
                        // the journal, since the LateRecorder on the same object is noted as
                        // "child".
                        child->AddComponent<EarlyRecorder>()->id = "early";
                        Recorder::defaultJournal = nullptr;
                        root->SetActive(true);
                        t.Frames(1);
                      },
                      [](const Journal& j) {
                        // Order counts across the whole subtree, not object by object: -10 on the
                        // child comes before the default 0 on its parent, and 10 comes last.
                        EXPECT_EQ(Calls(j, "Awake"), (Names{"early", "root", "child"}));
                        EXPECT_EQ(Calls(j, "Start"), (Names{"early", "root", "child"}));
                      }},
        LifecycleCase{"InactiveObjectWakesOnFirstActivation",
                      [](EngineTest& t, Journal& j) {
                        GameObject* o = t.Make("s");
                        o->SetActive(false);
                        AddRecorder(o, j);
                        t.Frames(2);
                        // The marker splits the journal, so the check can tell an Awake caused by
                        // activation from one during the two inactive frames.
                        j.lines.push_back("activate");
                        o->SetActive(true);
                        t.Frames(1);
                      },
                      [](const Journal& j) {
                        EXPECT_GT(j.Index("s.Awake"), j.Index("activate"));
                        EXPECT_LT(j.Index("s.Awake"), j.Index("s.OnEnable"));
                        EXPECT_LT(j.Index("s.OnEnable"), j.Index("s.Start"));
                      }},
        LifecycleCase{"DeactivationCallsOnDisableAndStopsUpdates",
                      [](EngineTest& t, Journal& j) {
                        GameObject* p = t.Make("parent");
                        AddRecorder(t.Make("k", p), j);
                        t.Frames(1);
                        p->SetActive(false);
                        j.lines.push_back("off");
                        t.Frames(2);
                      },
                      [](const Journal& j) {
                        // OnDisable is the line directly before the marker, so it ran inside
                        // SetActive(false) rather than in the next frame, and it reached the child
                        // although only the parent was switched off.
                        EXPECT_EQ(j.Index("k.OnDisable"), j.Index("off") - 1);
                        // The one update comes from the frame before the parent was switched off;
                        // the two frames after it add none.
                        EXPECT_EQ(j.Count("k.Update"), 1);
                      }},
        LifecycleCase{"DisablingAComponentCallsOnlyOnDisable",
                      [](EngineTest& t, Journal& j) {
                        auto* r = AddRecorder(t.Make("r"), j);
                        t.Frames(1);
                        r->SetEnabled(false);
                        t.Frames(1);
                        r->SetEnabled(true);
                        t.Frames(1);
                      },
                      [](const Journal& j) {
                        EXPECT_EQ(j.Count("r.OnDisable"), 1);
                        // One OnEnable comes from the creation and one from switching the
                        // component back on.
                        EXPECT_EQ(j.Count("r.OnEnable"), 2);
                        EXPECT_EQ(j.Count("r.Start"), 1);
                        // The component is enabled in the first and third frames and disabled in
                        // the second, which leaves two updates.
                        EXPECT_EQ(j.Count("r.Update"), 2);
                      }},
        LifecycleCase{"DestroyIsDeferredToTheEndOfTheFrame",
                      [](EngineTest& t, Journal& j) {
                        GameObject* o = t.Make("d");
                        AddRecorder(o, j);
                        Ref<GameObject> handle(o);
                        t.Frames(1);
                        t.engine->Destroy(o);
                        // The handle's state is written to the journal because the check step has
                        // no access to the handle itself.
                        j.lines.push_back(handle ? "alive after Destroy" : "gone at once");
                        t.Frames(1);
                        j.lines.push_back(handle ? "alive after frame" : "gone after frame");
                      },
                      [](const Journal& j) {
                        EXPECT_NE(j.Index("alive after Destroy"), -1);
                        EXPECT_NE(j.Index("gone after frame"), -1);
                        EXPECT_LT(j.Index("d.OnDisable"), j.Index("d.OnDestroy"));
                      }},
        LifecycleCase{"ObjectCreatedDuringUpdateStartsNextFrame",
                      [](EngineTest& t, Journal& j) {
                        t.Make("spawner")->AddComponent<Spawner>()->journal = &j;
                        t.Frames(1);
                        j.lines.push_back("frame 1 done");
                        t.Frames(1);
                      },
                      [](const Journal& j) {
                        // The new object wakes while frame 1 is still running, but its Start waits
                        // for frame 2, even though it was created before frame 1 ended.
                        EXPECT_LT(j.Index("late.Awake"), j.Index("frame 1 done"));
                        EXPECT_GT(j.Index("late.Start"), j.Index("frame 1 done"));
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wh::test
