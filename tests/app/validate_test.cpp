/*
 * Builds a temporary assets folder and a set of broken files, passes them to ValidateScenes in one
 * call with both output streams captured, then looks for each file's error in the captured text.
 * One table drives both the argument list and the checks. The assets variable belongs to the whole
 * process, so it is set before the call and cleared after it.
 */
#include "app/validate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/engine_fixture.h"
#include "support/hostile_json.h"

namespace wh::test {
namespace {

// What `wakehouse-cli validate-scene FILE` prints for each hostile file: one clear line, and the
// tool goes on with the next file.
TEST(ValidateSceneTest, EveryHostileFileIsOneLineNamingFileLineAndField) {
  TempDir assets;
  std::filesystem::create_directories(assets.path() + "/prefabs");
  // Returns the path so that a case can create its file and name it in one expression. The stream
  // closes within the statement, so the file is complete before it is validated.
  auto write = [](const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    return path;
  };
  // Prefabs for the cases below: one that includes itself, two that include each other, and one
  // whose root is a list.
  write(assets.path() + "/prefabs/self.json", R"({ "prefab": "self" })");
  write(assets.path() + "/prefabs/ping.json", R"({ "prefab": "pong" })");
  write(assets.path() + "/prefabs/pong.json", R"({ "prefab": "ping" })");
  write(assets.path() + "/prefabs/list.json", "[]");
  ::setenv("WAKEHOUSE_ASSETS", assets.path().c_str(), 1);

  struct Case {
    std::string file;
    std::string expect;  // after "error: FILE"
    std::string also;    // later on the same line
  };
  std::vector<Case> cases;
  TempDir dir;
  for (const HostileJson& h : HostileJsonTexts())
    cases.push_back({write(dir.path() + "/" + h.name + ".scene.json", h.text),
                     ":" + std::to_string(h.line) + ": invalid JSON", h.message});
  auto scene = [&](const char* name, const std::string& objects) {
    return write(dir.path() + "/" + name + ".scene.json", "{ \"objects\": " + objects + " }");
  };
  cases.push_back({scene("objects_not_a_list", "\"all\""), ":1: a scene is an object with a list"});
  cases.push_back({scene("component_not_an_object", R"([ { "components": [ 1 ] } ])"),
                   ":1: /objects/0/components/0: a component needs a \"type\""});
  cases.push_back({scene("type_not_a_string", R"([ { "components": [ { "type": {} } ] } ])"),
                   ":1: /objects/0/components/0: a component needs a \"type\""});
  cases.push_back({scene("child_name_not_a_string", R"([ { "children": [ { "name": 1 } ] } ])"),
                   ":1: /objects/0/children/0/name: expected a string"});
  cases.push_back({scene("prefab_names_itself", R"([ { "prefab": "self" } ])"),
                   ":1: /objects/0/prefab: prefab 'self' includes itself (self -> self)"});
  // The message spells out the chain up to the repeated name: ping includes pong, which includes
  // ping again.
  cases.push_back({scene("prefab_through_another", R"([ { "prefab": "ping" } ])"),
                   ":1: /objects/0/prefab: prefab 'ping' includes itself (ping -> pong -> ping)"});
  cases.push_back({scene("prefab_path", R"([ { "prefab": "../scenes/Demo.scene" } ])"),
                   ":1: /objects/0/prefab: expected a prefab name"});
  cases.push_back({scene("prefab_root_a_list", R"([ { "prefab": "list" } ])"),
                   ":1: /objects/0/prefab: prefab 'list': " + assets.path() +
                       "/prefabs/list.json: expected one object"});
  cases.push_back({write(dir.path() + "/prefab_as_a_list.json", "[ { \"name\": \"a\" } ]"),
                   ":1: expected an object"});
  // Opening a pipe for reading can block until someone writes to it, and /dev/zero has no end, so
  // both must be refused by their kind before any reading.
  cases.push_back(
      {MakeFifo(dir.path(), "fifo.scene.json"), ": cannot read the file: not a regular file"});
  cases.push_back({"/dev/zero", ": cannot read the file: not a regular file"});

  std::vector<std::string> files;
  for (auto& c : cases) files.push_back(c.file);
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  int rc = ValidateScenes(files);
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("WAKEHOUSE_ASSETS");
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(out, "");
  for (auto& c : cases) {
    size_t at = err.find("error: " + c.file + c.expect);
    // Must stop the test on a miss, because substr below throws when given npos as its start.
    ASSERT_NE(at, std::string::npos) << c.file << c.expect << "\n--- printed:\n" << err;
    std::string line = err.substr(at, err.find('\n', at) - at);
    EXPECT_NE(line.find(c.also), std::string::npos) << line;
  }
  // One newline for each case shows that no error spilled over several lines and that no other
  // output was mixed in.
  EXPECT_EQ(static_cast<size_t>(std::count(err.begin(), err.end(), '\n')), cases.size());
}

}  // namespace
}  // namespace wh::test
