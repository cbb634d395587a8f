#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/preferences_store.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

class PreferencesTest : public EngineTest {
 protected:
  PreferencesTest() { Restart(/*persistentPrefs=*/true); }
  PreferencesStore& prefs() { return engine->prefs(); }
};

TEST_F(PreferencesTest, ValuesSurviveARestart) {
  prefs().SetInt("HasSaveGame", 1);
  prefs().SetFloat("Volume", 0.25f);
  prefs().SetString("TutorialPlayed", "true");
  prefs().SetString("gone", "x");
  prefs().DeleteKey("gone");
  Frames(1);
  Restart(true);
  EXPECT_EQ(prefs().GetInt("HasSaveGame", 0), 1);
  EXPECT_FLOAT_EQ(prefs().GetFloat("Volume", 1), 0.25f);
  EXPECT_EQ(prefs().GetString("TutorialPlayed", "false"), "true");
  EXPECT_FALSE(prefs().HasKey("gone"));
  EXPECT_EQ(prefs().GetString("gone", "default"), "default");
}

TEST_F(PreferencesTest, DefaultsForMissingKeysAndOtherKinds) {
  EXPECT_EQ(prefs().GetInt("LoadGame", 7), 7);
  prefs().SetString("CoinsAmount", "12");
  EXPECT_EQ(prefs().GetInt("CoinsAmount", 0), 0);  // stored as a string, read as an int
  EXPECT_TRUE(prefs().HasKey("CoinsAmount"));
  prefs().DeleteAll();
  Frames(1);
  Restart(true);
  EXPECT_FALSE(prefs().HasKey("CoinsAmount"));
}

TEST_F(PreferencesTest, AKillRightAfterAFrameLosesNothingOfThatFrame) {
  engine.reset();
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    EngineOptions o;
    o.dataDir = data.path();
    Engine e(o);
    e.Frame();
    for (int i = 0; i < 100; ++i) e.prefs().SetInt("k" + std::to_string(i), i);
    e.prefs().SetString("ObjectiveNumber", "3");
    e.Frame();
    raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  Restart(true);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(prefs().GetInt("k" + std::to_string(i), -1), i);
  EXPECT_EQ(prefs().GetString("ObjectiveNumber"), "3");
}

TEST_F(PreferencesTest, AnUnusableStoreKeepsValuesForTheRun) {
  engine.reset();
  std::string bad = data.path() + "/notadir";
  {
    FILE* f = fopen(bad.c_str(), "w");
    fputs("x", f);
    fclose(f);
  }
  EngineOptions o;
  o.dataDir = bad;  // a file where the folder should be
  engine = std::make_unique<Engine>(o);
  prefs().SetInt("a", 1);
  Frames(1);
  EXPECT_EQ(prefs().GetInt("a"), 1);
  EXPECT_FALSE(prefs().persistent());
}

TEST_F(PreferencesTest, ACorruptStoreIsReportedAndTheGameGoesOn) {
  engine.reset();
  {
    FILE* f = fopen((data.path() + "/prefs.db").c_str(), "w");
    fputs("this is not a database, just some bytes that are long enough to look like one....", f);
    fclose(f);
  }
  Restart(true);
  EXPECT_TRUE(log->Contains("was damaged"));
  EXPECT_TRUE(prefs().persistent());
  prefs().SetInt("a", 2);
  Frames(1);
  Restart(true);
  EXPECT_EQ(prefs().GetInt("a"), 2);
  int asides = 0;
  for (auto& e : std::filesystem::directory_iterator(data.path()))
    asides += e.path().filename().string().find("prefs.db.corrupt-") == 0;
  EXPECT_EQ(asides, 1);
}

}  // namespace
}  // namespace wh::test
