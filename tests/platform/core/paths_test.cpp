/*
 * Checks that reading accepts regular files up to a size cap and refuses others with a reason,
 * both through ReadFile and through JsonDocument::Load. Special files matter here because opening
 * a FIFO can block until a writer comes, and /dev/zero never ends.
 */
#include "platform/core/paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/scene.h"
#include "support/engine_fixture.h"
#include "support/hostile_json.h"

namespace wh::test {
namespace {

TEST(ReadFileTest, ReadsRegularFilesUpToTheCapAndRefusesEverythingElseWithoutWaiting) {
  TempDir dir;
  std::string small = dir.path() + "/small.txt";
  std::ofstream(small) << std::string(100, 'x');
  std::string error;
  // The cap is inclusive: 100 bytes pass with a cap of 100 and fail with 99 in the table below.
  auto exact = ReadFile(small, 100, &error);
  ASSERT_TRUE(exact) << error;
  EXPECT_EQ(exact->size(), 100u);

  struct Case {
    const char* name;
    std::string path;
    size_t cap;
    const char* why;
  };
  for (const Case& c : {
           Case{"over the cap", small, 99, "100 bytes, larger than the limit of 99"},
           Case{"a FIFO", MakeFifo(dir.path(), "fifo"), 1 << 20, "not a regular file"},
           Case{"the zero device", "/dev/zero", 1 << 20, "not a regular file"},
           Case{"a directory", dir.path(), 1 << 20, "not a regular file"},
           Case{"missing", dir.path() + "/none", 1 << 20, "No such file"},
       }) {
    // Cleared so that a message left by the previous case cannot satisfy this one.
    error.clear();
    EXPECT_FALSE(ReadFile(c.path, c.cap, &error)) << c.name;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
  }
  // Starts as true so that the call has to change it.
  bool ok = true;
  EXPECT_EQ(ReadFile("/dev/zero", &ok), "");
  EXPECT_FALSE(ok);
}

TEST(ReadFileTest, JsonDocumentsRefuseSpecialAndOversizedFiles) {
  TempDir dir;
  std::string big = dir.path() + "/big.json";
  // Valid JSON of 2002 bytes, so its size is the only ground for refusal.
  std::ofstream(big) << "[" << std::string(2000, ' ') << "]";
  for (const auto& [path, why] : std::vector<std::pair<std::string, std::string>>{
           {MakeFifo(dir.path(), "scene.json"), "cannot read the file: not a regular file"},
           {"/dev/zero", "cannot read the file: not a regular file"},
           {big, "larger than the limit of 1000"}}) {
    LoadError err;
    EXPECT_FALSE(JsonDocument::Load(path, &err, 1000));
    EXPECT_EQ(err.file, path);
    EXPECT_NE(err.message.find(why), std::string::npos) << err.ToString();
  }
}

}  // namespace
}  // namespace wh::test
