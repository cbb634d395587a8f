/*
 * Checks that settings in a SQLite store survive restarts, kills, locks, read-only files and
 * damage, and that values are still kept for the run when the store cannot be used.
 * PreferencesTest works through a whole Engine and steps frames to save, while HostileStoreTest
 * opens PreferencesStore directly on a prepared file and saves with Flush. To prove that something
 * was saved, the tests reopen the store, since the object that set a value could answer from
 * memory. A damaged store is set aside under a new name; foreign, locked and read-only ones stay
 * where they are.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/preferences_store.h"
#include "support/engine_fixture.h"
#include "support/sqlite_files.h"

namespace wh::test {
namespace {

class PreferencesTest : public EngineTest {
 protected:
  // Restarts with persistent settings, so that each test begins with a store on disk that a later
  // Restart(true) opens again.
  PreferencesTest() { Restart(/*persistentPrefs=*/true); }
  // Looked up on each call, because a restart replaces the engine and a reference kept from before
  // would dangle.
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
  // Closed before the fork because a SQLite connection must not be carried into a child process;
  // the child opens its own.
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
    // This frame has to commit all 101 values, because SIGKILL runs no destructors or exit
    // handlers that could save them later.
    e.Frame();
    raise(SIGKILL);
    // Reached only if the signal could not be raised; the parent would then see a normal exit and
    // fail on WIFSIGNALED.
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

// ---- stores that are not simply there: another program's, locked, read-only, damaged ----

int Asides(const std::string& dir) {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    std::string f = e.path().filename().string();
    // The write-ahead log of a store set aside carries the same prefix and is left out, so one
    // damaged store counts once.
    n += f.rfind("prefs.db.corrupt-", 0) == 0 && f.find("-wal") == std::string::npos;
  }
  return n;
}

// A store as the game leaves it: our table, one value, no write-ahead log left.
void MakeStore(const std::string& path) {
  // The second argument is how many milliseconds to wait for a lock; 0 keeps the tests from
  // stalling.
  PreferencesStore p(path, 0);
  p.SetFloat("Volume", 0.5f);
  p.Flush();
}

class HostileStoreTest : public EngineTest {
 protected:
  std::string Path() const { return data.path() + "/prefs.db"; }
  int Warnings() const { return log->CountLevel(LogLevel::Warning); }
  // Sets a value and saves it over a few frames, as the game would.
  static void Play(PreferencesStore& p) {
    // Leaves ObjectiveNumber at 4, the value later checks look for. Saving five times also shows
    // whether a message is repeated on each save.
    for (int i = 0; i < 5; ++i) {
      p.SetInt("ObjectiveNumber", i);
      p.Flush();
    }
  }
};

TEST_F(HostileStoreTest, RowsWithoutAKeyOrAUsableNumberAreSkipped) {
  MakeStore(Path());
  ASSERT_EQ(Sql(Path(),
                "INSERT INTO prefs VALUES (NULL, 0, 7); "
                "INSERT INTO prefs VALUES ('Name', 2, NULL); "
                "INSERT INTO prefs VALUES ('Sensitivity', 1, 1e300)"),
            SQLITE_OK);
  {
    PreferencesStore p(Path(), 0);
    EXPECT_TRUE(p.persistent());
    EXPECT_FLOAT_EQ(p.GetFloat("Volume", 1), 0.5f);
    // A NULL string is loaded as empty text and counts as present, so the default "x" is not used.
    // This row is not one of the two skipped.
    EXPECT_EQ(p.GetString("Name", "x"), "");
    // 1e300 is far beyond the range of a float, so the row is dropped and the default of 50 comes
    // back.
    EXPECT_FLOAT_EQ(p.GetFloat("Sensitivity", 50), 50.f);
    EXPECT_TRUE(log->Contains("skipped 2 rows without a key or with a number out of range"));
    Play(p);
  }
  PreferencesStore again(Path(), 0);
  EXPECT_EQ(again.GetInt("ObjectiveNumber"), 4);
  EXPECT_EQ(Errors(), 0);
}

TEST_F(HostileStoreTest, AnotherProgramsTableIsLeftAloneAndSaidOnce) {
  ASSERT_EQ(Sql(Path(),
                "CREATE TABLE prefs (name TEXT, data BLOB); "
                "INSERT INTO prefs VALUES ('theirs', 'x')"),
            SQLITE_OK);
  {
    PreferencesStore p(Path(), 0);
    EXPECT_FALSE(p.persistent());
    Play(p);
    EXPECT_EQ(p.GetInt("ObjectiveNumber"), 4);  // kept for the run
    // Nothing waits to be written although nothing can be saved, so changes do not pile up behind
    // a table the store will not touch.
    EXPECT_EQ(p.pending(), 0u);
  }
  EXPECT_EQ(Errors(), 1);
  EXPECT_TRUE(log->Contains("holds another program's table"));
  EXPECT_EQ(QueryText(Path(), "SELECT name FROM prefs"), "theirs;");
  EXPECT_EQ(Asides(data.path()), 0);
}

// A second connection of this process holds the store; the store waits 0 ms for it.
TEST_F(HostileStoreTest, ALockIsWaitedForNeverTakenForDamage) {
  struct {
    const char* name;
    const char* journal;  // the store's journal mode, as another program may have left it
    const char* lock;
    bool readable;  // the store could read its values despite the lock
  } cases[] = {
      {"writer on a write-ahead log", "WAL", "BEGIN IMMEDIATE", true},
      {"writer on a rollback journal", "DELETE", "BEGIN IMMEDIATE", true},
      {"exclusive lock", "DELETE", "BEGIN EXCLUSIVE", false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins with an empty folder and an empty log, so neither the journal mode nor the
    // messages of the last case carry over.
    std::filesystem::remove_all(data.path());
    std::filesystem::create_directories(data.path());
    log->lines.clear();
    MakeStore(Path());
    ASSERT_EQ(Sql(Path(), std::string("PRAGMA journal_mode=") + c.journal), SQLITE_OK);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, c.lock, nullptr, nullptr, nullptr), SQLITE_OK);
    // Written inside the open transaction, so other connections see this row only after the COMMIT
    // below.
    ASSERT_EQ(sqlite3_exec(other, "INSERT INTO prefs VALUES ('Sensitivity', 1, 80)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    {
      PreferencesStore p(Path(), 0);
      // On a rollback journal an exclusive lock shuts out readers too, so that store cannot load
      // its values and Volume falls back to the default of 1. BEGIN IMMEDIATE holds off other
      // writers but still lets them read.
      EXPECT_EQ(p.persistent(), c.readable);
      EXPECT_FLOAT_EQ(p.GetFloat("Volume", 1), c.readable ? 0.5f : 1.f);
      Play(p);
      // Five changes to the same key make one pending entry, not five. The store that could not be
      // read has nothing waiting, as it no longer tries to save.
      EXPECT_EQ(p.pending(), c.readable ? 1u : 0u);  // waiting for the lock
      EXPECT_EQ(Errors() + Warnings(), 1) << "said once, not every frame";
      sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
      // With the lock gone, the same call that had to give way before can now write the pending
      // value.
      p.Flush();
      EXPECT_EQ(p.pending(), 0u);
    }
    sqlite3_close(other);
    EXPECT_EQ(Asides(data.path()), 0);
    PreferencesStore after(Path(), 0);
    // The player's settings are all there, and so is what the other program wrote.
    EXPECT_FLOAT_EQ(after.GetFloat("Volume", 1), 0.5f);
    EXPECT_FLOAT_EQ(after.GetFloat("Sensitivity", 50), 80.f);
    // The run that could not read the store did not write to it either, so its ObjectiveNumber is
    // missing and the default of -1 comes back.
    EXPECT_EQ(after.GetInt("ObjectiveNumber", -1), c.readable ? 4 : -1);
  }
}

TEST_F(HostileStoreTest, AReadOnlyStoreIsReadAndLeftAsItIs) {
  struct {
    const char* name;
    const char* dir;
    mode_t file, folder;
  } cases[] = {
      {"read-only file", "file", 0444, 0755},
      {"read-only folder", "folder", 0644, 0555},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = data.path() + "/" + c.dir;
    std::string path = dir + "/prefs.db";
    std::filesystem::create_directories(dir);
    // Permission bits do not hold back root, so the steps below show a read-only store only when
    // they run as an ordinary user.
    AsPlayer(dir, [&] {
      MakeStore(path);
      ASSERT_EQ(chmod(path.c_str(), c.file), 0);
      ASSERT_EQ(chmod(dir.c_str(), c.folder), 0);
      log->lines.clear();
      {
        PreferencesStore p(path, 0);
        EXPECT_TRUE(p.readOnly());
        EXPECT_FLOAT_EQ(p.GetFloat("Volume", 1), 0.5f);
        Play(p);
        EXPECT_EQ(p.GetInt("ObjectiveNumber"), 4);
      }
      EXPECT_EQ(Errors(), 0);
      // Said once for the whole run, although the store is opened and then saved five times.
      EXPECT_EQ(log->Count("read-only"), 1);
      // Entries of a folder without write permission cannot be deleted, so it is opened up again
      // before the test's files are cleaned away.
      chmod(dir.c_str(), 0755);
      EXPECT_EQ(Asides(dir), 0);
      PreferencesStore after(path, 0);
      EXPECT_FLOAT_EQ(after.GetFloat("Volume", 1), 0.5f);
      // The value read back as 4 above lived only in memory and must not have reached the file.
      EXPECT_FALSE(after.HasKey("ObjectiveNumber"));
    });
  }
}

TEST_F(HostileStoreTest, ADamagedStoreIsSetAsideAndTheRunsValuesKept) {
  // Damaged so that it opens and reads, and fails only when written: the key's index is broken.
  MakeStore(Path());
  // SQLite gives this name to the index it creates by itself for a table's primary key or unique
  // constraint.
  DamagePage(Path(), "sqlite_autoindex_prefs_1");
  {
    PreferencesStore p(Path(), 0);
    EXPECT_FLOAT_EQ(p.GetFloat("Volume", 1), 0.5f);
    Play(p);
    // The store recovers within the run: the damaged file goes aside, a new one takes its place,
    // and both the values read earlier and those set since are written to it.
    EXPECT_TRUE(p.persistent());
    EXPECT_EQ(p.pending(), 0u);
  }
  EXPECT_EQ(Errors(), 1);
  EXPECT_TRUE(log->Contains("was damaged"));
  EXPECT_EQ(Asides(data.path()), 1);
  PreferencesStore after(Path(), 0);
  // Volume was read before the damage showed and was not set again in this run, so finding it here
  // proves that old values are carried over too.
  EXPECT_FLOAT_EQ(after.GetFloat("Volume", 1), 0.5f);
  EXPECT_EQ(after.GetInt("ObjectiveNumber"), 4);
}

}  // namespace
}  // namespace wh::test
