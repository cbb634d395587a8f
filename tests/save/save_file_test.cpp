// Damaged and unusual save files: each gets one clear log line, the scene plays on, and nothing
// the player had is deleted.
#include "save/save_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "gameplay/game_controll.h"
#include "platform/core/preferences_store.h"
#include "save/object_save_id.h"
#include "save/save_game_manager.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

namespace fs = std::filesystem;

// Nothing follows the closing tag, so any shorter prefix is incomplete XML: dropping just the last
// character leaves "</gen" open. The 2 lifes and the position of instance 1 differ from the 3 and
// (7, 7, 7) that Continue sets, so a save applied in part would show.
const std::string kRealSave =
    "<gen>\n"
    "  <instance id=\"1\" x=\"1.5\" y=\"0.1\" z=\"-2\" rx=\"0\" ry=\"90\" rz=\"0\" />\n"
    "  <instance id=\"2\" locked=\"true\" state=\"2\" locks=\"1\" />\n"
    "  <instance id=\"3\" />\n"
    "  <instance id=\"5\" lockState=\"true\" x=\"-0\" y=\"2\" z=\"3\" rx=\"0\" ry=\"0\" rz=\"0\" "
    "/>\n"
    "  <instance id=\"6\" state=\"true\" />\n"
    "  <lifes>2</lifes>\n"
    "</gen>";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The files beside save.xml that a set-aside made.
std::vector<std::string> Aside(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("save.xml.corrupt-", 0) == 0)
      out.push_back(e.path().string());
  return out;
}

class DamagedSave : public EngineTest {
 protected:
  // A continued scene with one saved item, a second past its start.
  void Continue() {
    // No frame is stepped until the last line of this method, so this setting, the path and the
    // item's id of 1 are all in place before the manager first runs.
    PreferencesStore::Get().SetInt("LoadGame", 1);
    GameObject* game = Make("Game");
    controll = game->AddComponent<GameControll>();
    controll->SetEnabled(false);
    controll->lifeCount = 3;
    manager = game->AddComponent<SaveGameManager>();
    manager->path = path;
    item = Make("Item");
    item->transform.SetPosition({7, 7, 7});
    auto* id = item->AddComponent<ObjectSaveID>();
    id->objectID = 1;
    id->objectType = ObjectType::item;
    Seconds(1.2f);
  }
  // The scene played as a new game, without a fault.
  void ExpectNewGame() {
    // These are the values Continue set, so finding them unchanged means that nothing from the
    // file was applied. A failed ASSERT leaves only this helper, and the calling test runs on.
    EXPECT_EQ(controll->lifeCount, 3);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->transform.position(), (Vec3{7, 7, 7}));
    EXPECT_EQ(Errors(), 0);
  }
  int LinesWith(const std::string& part) const {
    int n = 0;
    for (auto& l : log->lines) n += l.text.find(part) != std::string::npos;
    return n;
  }

  std::string path = data.path() + "/save.xml";
  GameControll* controll = nullptr;
  SaveGameManager* manager = nullptr;
  Ref<GameObject> item;
};

TEST_F(DamagedSave, EveryTruncationOfARealSaveIsSetAsideAndTheGameStartsAnew) {
  for (size_t cut = 0; cut < kRealSave.size(); cut += 10) {
    SCOPED_TRACE(cut);
    // Files set aside in earlier rounds are removed, so the one found below belongs to this cut.
    // The first cut, 0, is an empty file.
    for (const std::string& f : Aside(data.path())) fs::remove(f);
    std::ofstream(path, std::ios::binary) << kRealSave.substr(0, cut);
    Restart();
    // Cleared after the restart, so the single line counted below comes from this load.
    log->lines.clear();
    Continue();
    ExpectNewGame();
    EXPECT_EQ(LinesWith(path + ":"), 1);
    EXPECT_FALSE(fs::exists(path));
    std::vector<std::string> aside = Aside(data.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(Slurp(aside[0]), kRealSave.substr(0, cut));
  }
}

TEST_F(DamagedSave, RandomBytesAnEmptyFileAndAHugeFileAreSetAside) {
  std::mt19937 rng(13);
  std::string noise(3000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  struct Case {
    const char* name;
    std::string bytes;
    off_t size;  // a sparse file of this size instead of `bytes`
    const char* says;
  } cases[] = {
      {"random bytes", noise, 0, "not an XML document"},
      {"empty", "", 0, "not an XML document"},
      {"other root", "<save><lifes>2</lifes></save>", 0, "no \"gen\""},
      {"50 MB", "", off_t(50) << 20, "over the limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& f : Aside(data.path())) fs::remove(f);
    { std::ofstream(path, std::ios::binary) << c.bytes; }
    // Here truncate extends the empty file, to 50 << 20 = 52,428,800 bytes. A size of 0 means that
    // the case uses its bytes as they are.
    if (c.size) {
      ASSERT_EQ(::truncate(path.c_str(), c.size), 0);
    }
    Restart();
    log->lines.clear();
    Continue();
    ExpectNewGame();
    EXPECT_EQ(LinesWith(c.says), 1);
    std::vector<std::string> aside = Aside(data.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::file_size(aside[0]), c.size ? uintmax_t(c.size) : c.bytes.size());
  }
}

TEST_F(DamagedSave, ADirectoryInPlaceOfTheFileIsLeftAlone) {
  // The inner directory gives the path some content, so its survival shows that neither the load
  // nor the save cleared or replaced it.
  fs::create_directories(path + "/inner");
  Continue();
  ExpectNewGame();
  EXPECT_EQ(LinesWith("not a regular file"), 1);
  EXPECT_TRUE(fs::is_directory(path + "/inner"));
  EXPECT_TRUE(Aside(data.path()).empty());
  // Saving cannot replace it either: the player is told and stays.
  manager->Save();
  EXPECT_TRUE(fs::is_directory(path + "/inner"));
  // ExpectNewGame found no errors after the load, so this one comes from Save.
  EXPECT_EQ(log->CountLevel(LogLevel::Error), 1);
}

TEST_F(DamagedSave, AReadOnlyFolderKeepsTheOldSaveAndTheDamagedOne) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  // The file has to be written before the folder loses its write permission. Mode 0555 still
  // allows reading, but renaming or creating a file inside needs write access to the folder, which
  // stops both the move and the save. The checks below do not leave the test early, so the mode is
  // put back at the end.
  std::ofstream(path) << "<gen>";
  ::chmod(data.path().c_str(), 0555);
  Continue();
  ExpectNewGame();
  EXPECT_EQ(LinesWith("could not move"), 1);
  EXPECT_EQ(Slurp(path), "<gen>");
  // The write fails before anything of the old file is touched.
  manager->Save();
  EXPECT_EQ(Slurp(path), "<gen>");
  EXPECT_EQ(log->CountLevel(LogLevel::Error), 1);
  ::chmod(data.path().c_str(), 0755);
}

TEST_F(DamagedSave, UnreadableValuesAreSkippedWithTheirLineAndTheRestIsRestored) {
  std::ofstream(path)
      << "<gen>\n"
         "  <instance x=\"1\" />\n"
         "  <instance id=\"one\" />\n"
         "  <instance id=\"1\" x=\"2\" y=\"abc\" z=\"2\" rx=\"0\" ry=\"45\" rz=\"0\" />\n"
         "  <lifes>2</lifes>\n"
         "</gen>";
  Continue();
  EXPECT_EQ(controll->lifeCount, 2);
  ASSERT_TRUE(item);
  // The position could not be read; the rotation could.
  EXPECT_EQ(item->transform.position(), (Vec3{7, 7, 7}));
  EXPECT_NEAR(item->transform.eulerAngles().y, 45, 1e-3);
  EXPECT_EQ(LinesWith(path + ":2: instance without \"id\""), 1);
  EXPECT_EQ(LinesWith(path + ":3: instance id is not a whole number: \"one\""), 1);
  EXPECT_EQ(LinesWith(path + ":4: instance 1: \"y\" is not a number: \"abc\""), 1);
  // Bad values do not condemn the file: it stays in place, unlike one that cannot be parsed.
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(Errors(), 0);
}

TEST_F(DamagedSave, AFileWithoutDaysRestoresItsObjectsAndKeepsTheDays) {
  std::ofstream(path) << "<gen>\n  <instance id=\"1\" x=\"1\" y=\"2\" z=\"3\" rx=\"0\" ry=\"0\" "
                         "rz=\"0\" />\n</gen>";
  Continue();
  // A missing count costs a log line, not the load: lifeCount keeps the 3 from Continue while the
  // item moves from (7, 7, 7) to (1, 2, 3).
  EXPECT_EQ(controll->lifeCount, 3);
  EXPECT_EQ(item->transform.position(), (Vec3{1, 2, 3}));
  EXPECT_EQ(LinesWith("no \"lifes\""), 1);
}

TEST(SaveFileWrite, ReplacesTheFileWholeAndLeavesNoTemporaryFiles) {
  TempDir dir;
  std::string path = dir.path() + "/save.xml";
  // WriteAtomic returns an empty string on success and a non-empty one on failure.
  EXPECT_EQ(SaveFile::WriteAtomic(path, "old"), "");
  // What a write cut short by a kill leaves behind goes with the next write.
  std::ofstream(path + ".tmp-AbC123") << "<gen>\n  <inst";
  EXPECT_EQ(SaveFile::WriteAtomic(path, "<gen>\n  <lifes>3</lifes>\n</gen>"), "");
  EXPECT_EQ(Slurp(path), "<gen>\n  <lifes>3</lifes>\n</gen>");
  // One entry means that just save.xml is left, without the planted leftover or a temporary file
  // of either write. The last call fails because its folder "no" does not exist.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  EXPECT_NE(SaveFile::WriteAtomic(dir.path() + "/no/save.xml", "x"), "");
}

}  // namespace
}  // namespace wh::test
