/*
 * Checks scene loading from JSON text to live objects: a document is parsed, instantiated into the
 * test's engine, and then inspected through the engine's lookups or rejected with a file, line and
 * field path. The Door component is registered under the names that the JSON uses and offers a
 * field of each kind the tests need. SceneFileTest::Load is the common entry, and the table of
 * broken scenes and the prefab tests build on it. Tests that need prefabs must swap in an engine
 * with an assets folder before they load anything. The last tests set up scenes and objects in
 * code, to cover switching scenes and searching by tag and type.
 */
#include "platform/core/scene.h"

#include <filesystem>
#include <fstream>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "support/engine_fixture.h"
#include "support/hostile_json.h"

namespace wh::test {
namespace {

// Its fields span the kinds of value a scene can hold: flag, number, text, vector, reference to an
// object, reference to a component, event list and list of integers.
class Door : public Component {
 public:
  bool locked = false;
  float speed = 1;
  std::string clip;
  Vec3 axis;
  Ref<GameObject> hinge;
  Ref<Door> twin;
  EventList onOpen;
  // Not registered below, so a scene cannot set them; they change only when an operation is
  // called.
  int opened = 0, lastArg = 0;
  std::vector<int> codes;
  void Open() { ++opened; }
  void OpenWith(int n) { lastArg = n; }
};
WH_COMPONENT(Door) {
  // These strings are the keys and "op" values of the JSON. A key that is not registered is a load
  // error, as the UnknownField case shows, so renaming one here breaks the scene texts below.
  t.Field("locked", &Door::locked)
      .Field("speed", &Door::speed)
      .Field("clip", &Door::clip)
      .Field("axis", &Door::axis)
      .Field("hinge", &Door::hinge)
      .Field("twin", &Door::twin)
      .Field("onOpen", &Door::onOpen)
      .Field("codes", &Door::codes)
      .Op("Open", &Door::Open)
      .Op("OpenWith", &Door::OpenWith);
}

// Base of the tests that load scene text; the engine comes from EngineTest.
class SceneFileTest : public EngineTest {
 protected:
  // Loads `text` as a scene document; returns the error (empty message on success).
  LoadError Load(const std::string& text) {
    LoadError err;
    // The name given here is what later appears as err.file. Parsing and instantiating report into
    // the same error, so a caller sees the failure of whichever step came first.
    auto doc = JsonDocument::Parse(text, "test.scene.json", &err);
    if (doc) engine->scenes().Instantiate(*doc, &err);
    return err;
  }
};

// Loads one scene that uses every registered Door field and checks that values, references and the
// event list arrive.
TEST_F(SceneFileTest, ObjectsComponentsReferencesAndEventLists) {
  LoadError err = Load(R"({
    // comments are allowed
    "objects": [
      { "name": "House", "tag": "Level", "layer": 3, "children": [
        { "name": "Door1", "position": [1, 2, 3], "rotation": [0, 90, 0],
          "components": [ { "type": "Door", "locked": true, "speed": 2.5, "clip": "swing",
                            "axis": [0, 1, 0], "hinge": "./Hinge", "twin": "House/Door2",
                            "codes": [1, 2, 3],
                            "onOpen": [ { "target": "House/Door2", "component": "Door",
                                          "op": "OpenWith", "arg": 7 } ] } ],
          "children": [ { "name": "Hinge" } ] },
        { "name": "Door2", "active": false, "components": [ { "type": "Door" } ] } ] } ] })");
  // Stops the test here on failure, since the lines below dereference what the scene should have
  // created.
  ASSERT_TRUE(err.message.empty()) << err.ToString();
  GameObject* d1 = engine->Find("House/Door1");
  ASSERT_TRUE(d1);
  auto* door = d1->GetComponent<Door>();
  EXPECT_TRUE(door->locked);
  EXPECT_FLOAT_EQ(door->speed, 2.5f);
  EXPECT_EQ(door->clip, "swing");
  EXPECT_EQ(door->codes, (std::vector<int>{1, 2, 3}));
  // "./Hinge" is resolved from the object that holds the component, while "House/Door2" starts at
  // the root of the scene.
  EXPECT_EQ(door->hinge.get(), engine->Find("House/Door1/Hinge"));
  // Door2 is inactive and is still found by its path. It also comes after Door1 in the text, so
  // the reference to it points forward; and as the field is a Ref<Door>, the path to the object
  // yields the Door on it.
  Door* twin = engine->Find("House/Door2")->GetComponent<Door>();
  EXPECT_EQ(door->twin.get(), twin);
  // Compared with a tolerance because the values come back through the transform; the angle gets
  // the wider one.
  EXPECT_NEAR(d1->transform.position().x, 1, 1e-5);
  EXPECT_NEAR(d1->transform.eulerAngles().y, 90, 1e-3);
  EXPECT_EQ(engine->Find("House")->layer, 3);
  EXPECT_FALSE(engine->Find("House/Door2")->activeSelf());
  // Runs the list directly, with no frame in between; the call reaches Door2 with its argument 7
  // although that object is inactive.
  door->onOpen.Invoke();
  EXPECT_EQ(twin->lastArg, 7);
}

struct BrokenCase;
void PrintTo(const BrokenCase& c, std::ostream* os);
// One rejected scene and the error expected for it.
struct BrokenCase {
  const char* name;
  const char* text;
  int line;
  // A JSON pointer to the faulty value, with list positions from 0. It is empty for a syntax error
  // and for a fault of the document as a whole.
  const char* path;
  // Only a part of the real message, matched by search, so the wording around it may change.
  const char* message;
};
void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.name;
}

// Combines Load with a table row; each row gets an engine of its own.
class BrokenSceneTest : public SceneFileTest, public ::testing::WithParamInterface<BrokenCase> {};

// All four parts of the error are checked, then that the engine holds no object.
TEST_P(BrokenSceneTest, RejectedWithFileLineAndFieldPath) {
  const BrokenCase& c = GetParam();
  LoadError err = Load(c.text);
  EXPECT_EQ(err.file, "test.scene.json");
  EXPECT_EQ(err.line, c.line) << err.ToString();
  EXPECT_EQ(err.path, c.path) << err.ToString();
  EXPECT_NE(err.message.find(c.message), std::string::npos) << err.ToString();
  EXPECT_EQ(engine->objectCount(), 0);  // nothing half-loaded
}

// Rows differ in how far the path reaches: an unknown component type is reported at its "type"
// key, but a missing or non-string type at the component itself. The range rows use numbers that
// are valid JSON and too large for the field: 3000000000 is above the int maximum of 2147483647,
// while 1e300 and 1e39 fit a double but are above the float maximum of about 3.4e38. The last
// argument turns the row's name into the test's name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenSceneTest,
    ::testing::Values(
        BrokenCase{"BadJson", "{\n \"objects\": [\n { \"name\": \"a\" ,, }\n ] }", 3, "",
                   "invalid JSON"},
        BrokenCase{"UnknownComponent",
                   "{ \"objects\": [\n {\n \"name\": \"a\",\n \"components\": [ { \"type\": "
                   "\"Nope\" } ] } ] }",
                   4, "/objects/0/components/0/type", "unknown component 'Nope'"},
        BrokenCase{"UnknownField",
                   "{ \"objects\": [ { \"name\": \"a\", \"components\": [\n { \"type\": "
                   "\"Door\",\n \"colour\": 1 } ] } ] }",
                   3, "/objects/0/components/0/colour", "unknown field 'colour'"},
        BrokenCase{"WrongType",
                   "{ \"objects\": [ { \"name\": \"a\", \"components\": [ { \"type\": "
                   "\"Door\",\n\n \"locked\": \"yes\" } ] } ] }",
                   3, "/objects/0/components/0/locked", "expected true or false"},
        BrokenCase{"WrongTypeInAList",
                   "{ \"objects\": [ { \"name\": \"a\", \"components\": [ { \"type\": "
                   "\"Door\",\n \"codes\": [1,\n \"two\"] } ] } ] }",
                   3, "/objects/0/components/0/codes/1", "expected an integer"},
        BrokenCase{"DanglingReference",
                   "{ \"objects\": [ { \"name\": \"a\", \"components\": [ { \"type\": "
                   "\"Door\",\n \"hinge\": \"a/Missing\" } ] } ] }",
                   2, "/objects/0/components/0/hinge", "dangling reference"},
        BrokenCase{"ObjectsNotAList", "{ \"objects\": \"all of them\" }", 1, "",
                   "a scene is an object with a list \"objects\""},
        BrokenCase{"ComponentNotAnObject",
                   "{ \"objects\": [ { \"name\": \"a\", \"components\": [\n 5 ] } ] }", 2,
                   "/objects/0/components/0", "a component needs a \"type\""},
        BrokenCase{"ComponentTypeNotAString",
                   "{ \"objects\": [ { \"name\": \"a\", \"components\": [\n { \"type\": 5 } ] "
                   "} ] }",
                   2, "/objects/0/components/0", "a component needs a \"type\""},
        BrokenCase{"ChildNameNotAString",
                   "{ \"objects\": [ { \"name\": \"a\", \"children\": [ {\n \"name\": [] } ] "
                   "} ] }",
                   2, "/objects/0/children/0/name", "expected a string"},
        BrokenCase{"IntegerBeyondItsField",
                   "{ \"objects\": [ { \"name\": \"a\", \"components\": [ { \"type\": "
                   "\"Door\",\n \"codes\": [1, 3000000000] } ] } ] }",
                   2, "/objects/0/components/0/codes/1", "expected an integer from"},
        BrokenCase{"FloatBeyondItsField",
                   "{ \"objects\": [ { \"name\": \"a\", \"components\": [ { \"type\": "
                   "\"Door\",\n \"speed\": 1e300 } ] } ] }",
                   2, "/objects/0/components/0/speed", "expected a number within range"},
        BrokenCase{"PositionBeyondFloat",
                   "{ \"objects\": [ { \"name\": \"a\",\n \"position\": [0, 1e39, 0] } ] }", 2,
                   "/objects/0/position", "out of range"},
        BrokenCase{"EventArgumentBeyondInt",
                   "{ \"objects\": [ { \"name\": \"a\", \"components\": [ { \"type\": "
                   "\"Door\",\n \"onOpen\": [ { \"target\": \"a\", \"component\": \"Door\", "
                   "\"op\": \"OpenWith\",\n \"arg\": 3000000000 } ] } ] } ] }",
                   3, "/objects/0/components/0/onOpen/0/arg", "an argument is an int"},
        BrokenCase{"EventListUnknownOperation",
                   "{ \"objects\": [ { \"name\": \"a\", \"components\": [ { \"type\": "
                   "\"Door\",\n \"onOpen\": [ { \"target\": \"a\", \"component\": \"Door\",\n "
                   "\"op\": \"Fly\" } ] } ] } ] }",
                   3, "/objects/0/components/0/onOpen/0/op", "no operation 'Fly'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The texts come from the support header, each with the line and message part that it must
// produce.
TEST_F(SceneFileTest, HostileTextIsALoadErrorWithItsLine) {
  for (const HostileJson& h : HostileJsonTexts()) {
    LoadError err = Load(h.text);
    EXPECT_EQ(err.file, "test.scene.json") << h.name;
    EXPECT_EQ(err.line, h.line) << h.name << ": " << err.ToString();
    EXPECT_NE(err.message.find(h.message), std::string::npos) << h.name << ": " << err.ToString();
  }
  // All the texts went into the same engine, so an object left behind by any of them would still
  // be counted here.
  EXPECT_EQ(engine->objectCount(), 0);
}

// LineOf takes a JSON pointer and gives a line counted from 1. The text hides quotes, a brace and
// a bracket inside comments and an escaped quote inside a string; taking any of them for structure
// would shift the results.
TEST(JsonDocumentTest, LinesAreFoundByPointerWithoutKeepingOnePerValue) {
  LoadError err;
  auto doc = JsonDocument::Parse(R"({ // a comment with "quotes" and { braces
  "objects": [
    { "name": "a" },
    { "name": "b", /* [ */ "children": [
        { "name": "c", "tag": "x\"y" } ] } ] })",
                                 "t.json", &err);
  ASSERT_TRUE(doc) << err.ToString();
  // The empty pointer names the root value, which opens on the first line.
  EXPECT_EQ(doc->LineOf(""), 1);
  EXPECT_EQ(doc->LineOf("/objects"), 2);
  // Index 1 is the second object, "b"; the bracket in the comment after its name must not count as
  // the start of a list.
  EXPECT_EQ(doc->LineOf("/objects/1/name"), 4);
  EXPECT_EQ(doc->LineOf("/objects/1/children/0/tag"), 5);
  EXPECT_EQ(doc->LineOf("/objects/1/children/0/missing"), 5) << "nearest enclosing value";
  EXPECT_EQ(doc->LineOf("/objects/7"), 2);
  // The parser stops at a NUL byte; the walk that finds lines must step over it, not stall.
  auto nul = JsonDocument::Parse(std::string("{\n \"a\": 1 }\0\0 \x02", 14), "t.json", &err);
  // The explicit length is what carries the NUL bytes into the string; built from the literal
  // alone, it would end at the first of them.
  ASSERT_TRUE(nul) << err.ToString();
  // There is no "b", so the answer is the line of the enclosing root.
  EXPECT_EQ(nul->LineOf("/b"), 1);
}

// Prefabs written by each test into a scratch assets folder.
class PrefabFileTest : public SceneFileTest {
 protected:
  // As a member it exists before the constructor body writes prefabs into it, and each test gets
  // its own folder.
  TempDir assets;
  // Writes the well-formed "door" prefab that several override cases start from, then replaces the
  // engine.
  PrefabFileTest() {
    std::filesystem::create_directories(assets.path() + "/prefabs");
    Prefab("door", R"({ "name": "Door", "components": [ { "type": "Door", "locked": true } ],
                        "children": [ { "name": "Hinge" } ] })");
    EngineOptions o;
    o.assetsDir = assets.path();
    // The options are passed at construction, so the engine made by the base fixture cannot be
    // redirected. Resetting first ends the old engine before the new one is built; plain
    // assignment would have both alive for a moment.
    engine.reset();
    engine = std::make_unique<Engine>(o);
  }
  // Makes a prefab loadable by name: "door" becomes prefabs/door.json under the assets folder. An
  // existing file of that name is replaced.
  void Prefab(const std::string& name, const std::string& text) {
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // a load reads it.
    std::ofstream(assets.path() + "/prefabs/" + name + ".json") << text;
  }
};

// Writes the faulty prefabs first, then loads scenes that use them, and last asks for prefabs
// directly by name.
TEST_F(PrefabFileTest, FaultsOfPrefabsAndTheirOverridesAreLoadErrors) {
  // Three ways to form a cycle: a prefab based on itself, two based on each other, and one that
  // holds itself as a child.
  Prefab("self", R"({ "prefab": "self" })");
  Prefab("ping", R"({ "prefab": "pong" })");
  Prefab("pong", R"({ "name": "Pong", "prefab": "ping" })");
  Prefab("loop", R"({ "name": "L", "children": [ { "name": "In", "prefab": "loop" } ] })");
  Prefab("list", "[1, 2]");
  // The number is too large even for a double and stands on the second line, which the expected
  // "overflow.json:2:" repeats.
  Prefab("overflow", "{\n \"name\": 1e400 }");
  // Builds a chain of 20 nested objects, D0 to D19. The opening text and the matching closing
  // brackets grow side by side and are joined at the end.
  std::string deep = R"({ "name": "D0")", close = "}";
  for (int i = 1; i < 20; ++i) {
    deep += R"(, "children": [ { "name": "D)" + std::to_string(i) + "\"";
    close += "] }";
  }
  Prefab("deep", deep + close);
  // The same for 15 objects, T0 to T14, inside a scene document; the closing text therefore starts
  // with the extra brackets of the "objects" list and the document.
  std::string tower = R"({ "objects": [ { "name": "T0")";
  close = "} ] }";
  for (int i = 1; i < 15; ++i) {
    tower += R"(, "children": [ { "name": "T)" + std::to_string(i) + "\"";
    close += "] }";
  }
  // The innermost object takes the "deep" prefab as its child: 15 + 20 = 35 levels, above the
  // limit of 32 that neither chain reaches alone. The depth must therefore be counted across the
  // prefab boundary.
  tower += R"(, "children": [ { "prefab": "deep" } ] )" + close;

  struct Case {
    const char* name;
    std::string text;
    // Empty means that the path is not compared.
    const char* path;
    const char* message;
  };
  for (const Case& c : {
           // Paths refer to the expanded scene, not to the prefab's file: "loop" fails at
           // /objects/0/children/0/prefab although the scene text gives that object no children.
           // The cycle message lists the names in the order they were entered, from the first to
           // the repeated one.
           Case{"NamesItself", R"({ "objects": [ { "prefab": "self" } ] })", "/objects/0/prefab",
                "prefab 'self' includes itself (self -> self)"},
           Case{"NamesItselfThroughAnother", R"({ "objects": [ { "prefab": "ping" } ] })",
                "/objects/0/prefab", "prefab 'ping' includes itself (ping -> pong -> ping)"},
           Case{"NamesItselfThroughAChild", R"({ "objects": [ { "prefab": "loop" } ] })",
                "/objects/0/children/0/prefab", "prefab 'loop' includes itself (loop -> loop)"},
           Case{"PathLikeName", R"({ "objects": [ { "prefab": "../scenes/Demo.scene" } ] })",
                "/objects/0/prefab", "expected a prefab name"},
           Case{"NameNotAString", R"({ "objects": [ { "prefab": ["door"] } ] })",
                "/objects/0/prefab", "expected a prefab name"},
           Case{"RootIsAList", R"({ "objects": [ { "prefab": "list" } ] })", "/objects/0/prefab",
                "list.json: expected one object"},
           Case{"BrokenPrefabFile", R"({ "objects": [ { "prefab": "overflow" } ] })",
                "/objects/0/prefab", "overflow.json:2: invalid JSON: number overflow"},
           Case{"OverrideComponentNotAnObject",
                R"({ "objects": [ { "prefab": "door", "components": [ 7 ] } ] })",
                "/objects/0/components/0", "a component needs a \"type\""},
           Case{"OverrideComponentTypeNotAString",
                R"({ "objects": [ { "prefab": "door", "components": [ { "type": null } ] } ] })",
                "/objects/0/components/0", "a component needs a \"type\""},
           Case{"OverrideChildNotAnObject",
                R"({ "objects": [ { "prefab": "door", "children": [ "Hinge" ] } ] })",
                "/objects/0/children/0", "expected an object"},
           Case{"OverrideChildNameNotAString",
                R"({ "objects": [ { "prefab": "door", "children": [ { "name": 3 } ] } ] })",
                "/objects/0/children/0/name", "expected a string"},
           Case{"ObjectsNestTooDeepThroughAPrefab", tower, "", "objects nest deeper than 32"},
       }) {
    // The same engine serves all cases, so one that left objects behind would fail the count at
    // the end of its own turn.
    LoadError err = Load(c.text);
    EXPECT_EQ(err.file, "test.scene.json") << c.name;
    if (*c.path) {
      EXPECT_EQ(err.path, c.path) << c.name << ": " << err.ToString();
    }
    EXPECT_NE(err.message.find(c.message), std::string::npos) << c.name << ": " << err.ToString();
    EXPECT_EQ(engine->objectCount(), 0) << c.name;
  }
  // The direct call must refuse the same faults. The last name would lead back to the existing
  // door.json, so it is refused for being a path and not for a missing file.
  for (const char* name : {"self", "ping", "loop", "list", "../prefabs/door"}) {
    LoadError err;
    EXPECT_FALSE(engine->scenes().InstantiatePrefab(name, nullptr, &err)) << name;
    EXPECT_FALSE(err.message.empty()) << name;
  }
  // A fresh error and a good prefab show that the refusals above do not hinder later loads.
  LoadError err;
  EXPECT_TRUE(engine->scenes().InstantiatePrefab("door", nullptr, &err)) << err.ToString();
}

// Instance A changes only its name and position; B also overrides a component field and a child
// and adds a new child.
TEST_F(SceneFileTest, PrefabInstancesMergeOverrides) {
  EngineOptions o;
  // Uses the door prefab of the source tree's fixtures rather than one written by the test.
  o.assetsDir = std::string(WH_SOURCE_DIR) + "/tests/fixtures";
  engine.reset();
  engine = std::make_unique<Engine>(o);
  LoadError err = Load(R"({ "objects": [
      { "prefab": "door", "name": "A", "position": [5, 0, 0] },
      { "prefab": "door", "name": "B",
        "components": [ { "type": "Door", "locked": false } ],
        "children": [ { "name": "Hinge", "position": [0, 3, 0] }, { "name": "Extra" } ] } ] })");
  ASSERT_TRUE(err.message.empty()) << err.ToString();
  Door* a = engine->Find("A")->GetComponent<Door>();
  Door* b = engine->Find("B")->GetComponent<Door>();
  // Nothing in the scene text sets this for A, so the value is the prefab's.
  EXPECT_TRUE(a->locked);
  EXPECT_FALSE(b->locked);
  EXPECT_EQ(a->clip, "swing");
  // B lists a Door component with "locked" alone. The clip survives, so an override merges field
  // by field into the component of the same type and does not replace it.
  EXPECT_EQ(b->clip, "swing");
  EXPECT_EQ(a->hinge.get(), engine->Find("A/Hinge"));  // "./Hinge" is the instance's own
  EXPECT_EQ(b->hinge.get(), engine->Find("B/Hinge"));
  // A child override is matched by name: "Hinge" moves the prefab's own child, while "Extra"
  // matches none and is added.
  EXPECT_NEAR(engine->Find("B/Hinge")->transform.localPosition().y, 3, 1e-6);
  EXPECT_TRUE(engine->Find("B/Extra"));
  EXPECT_NEAR(engine->Find("A")->transform.position().x, 5, 1e-6);
}

// "D" refers to its own child and, through "twin", to its own component, so both references lie
// inside the cloned object.
TEST_F(SceneFileTest, CloneCopiesFieldsAndRemapsInnerReferences) {
  ASSERT_TRUE(Load(R"({ "objects": [ { "name": "Target" },
      { "name": "D", "components": [ { "type": "Door", "speed": 4, "hinge": "./H",
                                       "twin": "D" } ],
        "children": [ { "name": "H" } ] } ] })")
                  .message.empty());
  GameObject* copy = engine->scenes().Clone(engine->Find("D"));
  ASSERT_TRUE(copy);
  Door* d = copy->GetComponent<Door>();
  EXPECT_FLOAT_EQ(d->speed, 4);
  // Must be the copy's child; a plain copy of the reference would still lead to the original's
  // "H".
  EXPECT_EQ(d->hinge.get(), copy->Find("H"));
  // The twin was written as the path "D", which also names the original, yet the copy must point
  // at itself.
  EXPECT_EQ(d->twin.get(), d);
}

TEST_F(EngineTest, SceneLoadsByNameAndIndexSyncAndAsync) {
  int built = 0;
  // The position in this list is the build index: "First" is 0 and "Second" is 1.
  engine->scenes().SetBuildList({"First", "Second"});
  engine->scenes().RegisterBuilder("First", [&](Engine& e) {
    ++built;
    e.CreateObject("one");
  });
  engine->scenes().RegisterBuilder("Second", [&](Engine& e) { e.CreateObject("two"); });
  GameObject* kept = Make("kept");
  engine->DontDestroyOnLoad(kept);
  // Taken before any load, to tell at the end whether the object lived through both.
  Ref<GameObject> keptRef(kept);

  engine->scenes().LoadScene(0);
  EXPECT_EQ(built, 0);  // takes effect at the end of the frame
  Frames(1);
  EXPECT_EQ(engine->activeScene().name(), "First");
  EXPECT_TRUE(engine->Find("one"));

  auto op = engine->scenes().LoadSceneAsync("Second");
  // The call only starts the load; frames have to run for it to progress.
  EXPECT_FALSE(op->isDone);
  // Limited to five frames, so a load that does not finish fails the check below instead of
  // looping forever.
  for (int i = 0; i < 5 && !op->isDone; ++i) Frames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1);
  EXPECT_EQ(engine->activeScene().buildIndex(), 1);
  // "one" belonged to the first scene and went with it.
  EXPECT_FALSE(engine->Find("one"));
  EXPECT_TRUE(engine->Find("two"));
  EXPECT_TRUE(keptRef);  // kept across loads
}

TEST_F(EngineTest, FindByTagAndByType) {
  GameObject* p = Make("p");
  p->tag = "Player";
  GameObject* hidden = Make("h");
  hidden->tag = "Player";
  // Carries the same tag as "p" but is inactive, so the searches below must pass over it.
  hidden->SetActive(false);
  p->AddComponent<Door>();
  EXPECT_EQ(engine->FindWithTag("Player"), p);
  // One result and not two, because the inactive object is left out.
  EXPECT_EQ(engine->FindGameObjectsWithTag("Player").size(), 1u);
  EXPECT_EQ(engine->FindObjectOfType<Door>(), p->GetComponent<Door>());
  EXPECT_EQ(engine->FindWithTag("Nobody"), nullptr);
}

}  // namespace
}  // namespace wh::test
