/*
 * Runs the analytics service against a real SQLite store in the fixture's data folder and reads
 * the events table back through a separate connection. A test logs events, steps frames, which
 * hand them to the writer, and flushes before it compares rows. Trouble is staged from outside: a
 * damaged file, a held lock, a read-only store, a folder that cannot be made. The outcome is read
 * from the service's status, its pending and dropped counts, the log and the files set aside.
 * Restarting the engine on the same folder stands for the next run of the game.
 */
#include "services/analytics_service.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <sys/stat.h>

#include "support/engine_fixture.h"
#include "support/sqlite_files.h"

namespace wh::test {
namespace {

// A row as read back. SQL NULL and an empty text both become an empty string, so a test cannot
// tell them apart here.
struct Row {
  double time;
  std::string session, name, params;
};

// Opens read-only, so that looking never creates the store. A missing file, an unreadable one and
// a store without its table all give the same empty list.
std::vector<Row> ReadRows(const std::string& path) {
  std::vector<Row> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite may hand back a handle even when the open fails, and it has to be closed all the
    // same; closing null does nothing.
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT time, session, name, parameters FROM events ORDER BY id", -1, &st,
                     nullptr);
  // A failed prepare leaves the statement null and skips the loop. A step that ends in an error or
  // a lock also ends it, and the rows read up to then are returned.
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    // SQL NULL comes back as a null pointer, from which a std::string must not be built.
    auto text = [&](int c) {
      auto* t = sqlite3_column_text(st, c);
      return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    rows.push_back({sqlite3_column_double(st, 0), text(1), text(2), text(3)});
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

class AnalyticsTest : public EngineTest {
 protected:
  AnalyticsTest() {
    Restart(true);
    // Set after the restart, because the new engine has a service of its own; tests that restart
    // and then meet trouble in the store set it again. At 0 a held lock turns the writer away at
    // once instead of stalling the test.
    analytics().lockWaitMs = 0;
  }
  // Counts damaged stores by the prefix of their name. A journal set aside with its store has the
  // same prefix, so it is left out and one store counts once.
  int Asides() const {
    int n = 0;
    for (auto& f : std::filesystem::directory_iterator(data.path())) {
      std::string name = f.path().filename().string();
      n += name.rfind("analytics.db.corrupt-", 0) == 0 && name.find("-journal") == name.npos;
    }
    return n;
  }
  std::string Db() const { return data.path() + "/analytics.db"; }
  AnalyticsService& analytics() { return engine->service<AnalyticsService>(); }
  // Frames, then a wait for the writer to store what they handed it.
  void Written(int frames) {
    Frames(frames);
    analytics().Flush();
  }
};

TEST_F(AnalyticsTest, EventsAreStoredWithTimeSessionAndParameters) {
  // std::time gives whole seconds, so the lower bound is taken a second early; the upper bound
  // leaves about two minutes for a slow run.
  double before = static_cast<double>(std::time(nullptr)) - 1;
  analytics().LogEvent("GameOver");
  analytics().LogEvent("Escaped");
  // 0.4f widened to double is 0.4000000059604645, the digits expected below; the double 0.4 would
  // be stored differently.
  analytics().LogEvent("progress", "percent", static_cast<double>(0.4f));
  analytics().LogEvent(
      "level_up", {AnalyticsParameter("level", 5), AnalyticsParameter("character", "mrspoon")});
  EXPECT_TRUE(ReadRows(Db()).empty());  // nothing written before the end of the frame
  Written(1);
  auto rows = ReadRows(Db());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].name, "GameOver");
  EXPECT_EQ(rows[1].name, "Escaped");
  EXPECT_EQ(rows[0].params, "");
  EXPECT_EQ(rows[2].params, R"({"percent":0.4000000059604645})");
  // The keys come back sorted: character stands before level, though level was given first.
  EXPECT_EQ(rows[3].params, R"({"character":"mrspoon","level":5})");
  for (auto& r : rows) {
    EXPECT_EQ(r.session, analytics().session());
    EXPECT_GE(r.time, before);
    EXPECT_LE(r.time, before + 120);
  }
  EXPECT_EQ(analytics().session().size(), 16u);
  EXPECT_EQ(Errors(), 0);

  // Another run is another session; the store keeps both.
  std::string first = analytics().session();
  Restart(true);
  analytics().LogEvent("GameOver");
  Written(1);
  rows = ReadRows(Db());
  // Four rows of the first run and one of this. Reading by id puts the new one at index 4.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_NE(rows[4].session, first);
}

// One event is logged before the check is asked for and one while its answer is still due. Both
// are stored, in the order logged.
TEST_F(AnalyticsTest, EventsBeforeTheDependencyCheckAreKept) {
  analytics().LogEvent("Tutorial_Start");
  std::optional<DependencyStatus> status;
  analytics().CheckAndFixDependenciesAsync([&](DependencyStatus s) { status = s; });
  analytics().LogEvent("Cutscene_Start_1");
  EXPECT_FALSE(status);  // never in the asking frame
  Written(1);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, DependencyStatus::Available);
  auto rows = ReadRows(Db());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Tutorial_Start");
  EXPECT_EQ(rows[1].name, "Cutscene_Start_1");
}

TEST_F(AnalyticsTest, UnwritableFolderMakesTheServiceUnavailableOnce) {
  // A regular file stands where the store's folder should be. Unlike permission bits, this stops
  // root as well.
  std::string blocker = data.path() + "/file";
  std::ofstream(blocker) << "not a folder";
  analytics().SetStorePath(blocker + "/analytics.db");
  std::optional<DependencyStatus> status;
  analytics().CheckAndFixDependenciesAsync([&](DependencyStatus s) { status = s; });
  for (int i = 0; i < 5; ++i) analytics().LogEvent("GameOver");
  Frames(3);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, DependencyStatus::UnavailableOther);
  EXPECT_NE(analytics().lastError().find(blocker), std::string::npos);
  analytics().LogEvent("Escaped");  // the caller goes on
  Written(3);
  // One error in all, for six events over six frames.
  EXPECT_EQ(Errors(), 1);
  EXPECT_EQ(analytics().pending(), 0u);
  // Five GameOver and one Escaped. With no store to write to, events are counted as dropped
  // instead of piling up as pending.
  EXPECT_EQ(analytics().dropped(), 6);
}

TEST_F(AnalyticsTest, DamagedStoreIsSetAsideAndANewOneStarted) {
  // The letters do not form SQLite's file header, so the file is not taken for a database. Its
  // 4096 bytes are looked for again below, in the file set aside.
  std::ofstream(Db()) << std::string(4096, 'x');
  analytics().LogEvent("GameOver");
  Written(1);
  EXPECT_EQ(Errors(), 1);
  // The event that met the damage is not lost: it becomes the first row of the new store, and the
  // service is available again.
  EXPECT_EQ(analytics().status(), DependencyStatus::Available);
  auto rows = ReadRows(Db());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "GameOver");
  int aside = 0;
  for (auto& f : std::filesystem::directory_iterator(data.path()))
    if (f.path().filename().string().rfind("analytics.db.corrupt-", 0) == 0) {
      ++aside;
      EXPECT_EQ(std::filesystem::file_size(f.path()), 4096u);
    }
  EXPECT_EQ(aside, 1);
}

// Events keep coming while the writer stores earlier ones: every one is stored, in the order
// logged, whatever batches the writer happened to take.
TEST_F(AnalyticsTest, ABurstLoggedOverFramesIsStoredInOrder) {
  // n runs on across the frames: 40 frames of 250 events give e0 to e9999, each with its number as
  // parameter, so row i must hold event i.
  int n = 0;
  for (int frame = 0; frame < 40; ++frame) {
    for (int i = 0; i < 250; ++i, ++n) analytics().LogEvent("e" + std::to_string(n), "n", n);
    Frames(1);
  }
  analytics().Flush();
  EXPECT_EQ(analytics().pending(), 0u);
  auto rows = ReadRows(Db());
  ASSERT_EQ(rows.size(), 10000u);
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(rows[i].name, "e" + std::to_string(i));
    // Doubled braces are how fmt writes a literal one: for i = 7 the text is {"n":7}.
    ASSERT_EQ(rows[i].params, fmt::format(R"({{"n":{}}})", i));
  }
  EXPECT_EQ(Errors(), 0);
}

TEST_F(AnalyticsTest, AReaderHoldingTheStoreDelaysWritesWithoutErrors) {
  analytics().LogEvent("first");
  Written(1);
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(Db().c_str(), &reader), SQLITE_OK);
  // BEGIN alone takes no lock. The SELECT takes a shared one and the open transaction keeps it,
  // which stops a writer from committing to a store with a rollback journal.
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM events;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  analytics().LogEvent("second");
  Written(3);
  // The event stays queued, neither dropped nor reported, and goes in at the next write after the
  // reader has let go.
  EXPECT_EQ(analytics().pending(), 1u);
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  Written(1);
  EXPECT_EQ(analytics().pending(), 0u);
  EXPECT_EQ(ReadRows(Db()).size(), 2u);
  EXPECT_EQ(Errors(), 0);
}

TEST_F(AnalyticsTest, QuittingWritesWhatIsLeft) {
  // Never handed to the writer, handed over at a frame, and logged after that frame.
  for (int i = 0; i < 500; ++i) analytics().LogEvent("early");
  // No frame has run and nothing was flushed, so only the engine's destruction can store these.
  // They must be on disk when it returns, since the read follows at once.
  engine.reset();
  EXPECT_EQ(ReadRows(Db()).size(), 500u);

  Restart(true);
  for (int i = 0; i < 5000; ++i) analytics().LogEvent("during");
  Frames(1);
  for (int i = 0; i < 500; ++i) analytics().LogEvent("late");
  engine.reset();
  auto rows = ReadRows(Db());
  // 500 early, 5000 during and 500 late. Ids must keep that order, so during fills 500 to 5499 and
  // late starts at 5500, even if the writer was still busy when the late ones were logged.
  ASSERT_EQ(rows.size(), 6000u);
  EXPECT_EQ(rows[500].name, "during");
  EXPECT_EQ(rows[5499].name, "during");
  EXPECT_EQ(rows[5500].name, "late");
}

TEST_F(AnalyticsTest, CollectionSwitchAndReset) {
  // The switch acts when an event is logged, not when it is written: ignored stays out although
  // collection is on again before the frame ends.
  analytics().SetAnalyticsCollectionEnabled(false);
  analytics().LogEvent("ignored");
  analytics().SetAnalyticsCollectionEnabled(true);
  analytics().LogEvent("kept");
  Written(1);
  ASSERT_EQ(ReadRows(Db()).size(), 1u);
  std::string session = analytics().session();
  analytics().LogEvent("pending");
  // Clears the stored row and the event still queued, and begins a new session. Only what is
  // logged afterwards remains.
  analytics().ResetAnalyticsData();
  analytics().LogEvent("after");
  Written(1);
  auto rows = ReadRows(Db());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "after");
  EXPECT_EQ(rows[0].session, analytics().session());
  EXPECT_NE(analytics().session(), session);
}

TEST_F(AnalyticsTest, PrintsTheLastEvents) {
  for (const char* n : {"one", "two", "three"}) analytics().LogEvent(n);
  analytics().LogEvent("score", "score", 42);
  Written(1);
  std::ostringstream all, last;
  // A count of 0 prints all four events; a count of 2 prints the last two, three and score, older
  // first. The result is 0 when a store was printed and 1 when there is none.
  EXPECT_EQ(PrintAnalytics(data.path(), 0, all), 0);
  EXPECT_EQ(PrintAnalytics(data.path(), 2, last), 0);
  std::string a = all.str(), l = last.str();
  EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 4);
  EXPECT_EQ(std::count(l.begin(), l.end(), '\n'), 2);
  EXPECT_EQ(l.find("two"), std::string::npos);
  EXPECT_LT(l.find("three"), l.find("score"));
  EXPECT_NE(l.find(R"({"score":42})"), std::string::npos);
  EXPECT_NE(l.find(analytics().session()), std::string::npos);

  std::ostringstream none;
  EXPECT_EQ(PrintAnalytics(data.path() + "/nowhere", 0, none), 1);
  EXPECT_NE(none.str().find("no analytics store"), std::string::npos);
}

TEST_F(AnalyticsTest, AStoreDamagedWhereItIsWrittenIsSetAsideOnce) {
  analytics().LogEvent("old");
  Written(1);
  // Closes the first service's connection, so the damage is read from the file and not hidden by
  // pages that connection had cached.
  Restart(true);
  analytics().lockWaitMs = 0;
  DamagePage(Db(), "events");  // opens, and fails at the first insert
  analytics().LogEvent("GameOver");
  // Ten frames leave room for the trouble to repeat; there must still be one error and one file
  // set aside. The old row goes with the damaged store.
  Written(10);
  EXPECT_EQ(Errors(), 1);
  EXPECT_TRUE(log->Contains("was damaged"));
  EXPECT_EQ(Asides(), 1);
  auto rows = ReadRows(Db());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "GameOver");
  EXPECT_EQ(analytics().status(), DependencyStatus::Available);
}

// Another connection of this process holds the store; the service waits 0 ms for it.
TEST_F(AnalyticsTest, ALockIsWaitedForAndSaidOnce) {
  // In a rollback-journal store IMMEDIATE reserves writing but lets others read, while EXCLUSIVE
  // shuts readers out too. The service may thus meet the lock when it writes or as soon as it
  // looks at the file.
  for (const char* lock : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
    SCOPED_TRACE(lock);
    Restart(true);
    analytics().lockWaitMs = 0;
    // Lines of the round before must not count towards the one warning allowed below.
    log->lines.clear();
    // Both rounds share one store: nothing is in it at the first, one row at the second.
    size_t before = ReadRows(Db()).size();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Db().c_str(), &other), SQLITE_OK);
    // Keeps the store on a rollback journal. Under WAL, BEGIN EXCLUSIVE would not keep readers
    // out.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=TRUNCATE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, lock, nullptr, nullptr, nullptr), SQLITE_OK);
    // Taking the lock may come before the store has its table.
    sqlite3_exec(other,
                 "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY, time REAL NOT NULL, "
                 "session TEXT NOT NULL, name TEXT NOT NULL, parameters TEXT)",
                 nullptr, nullptr, nullptr);
    analytics().LogEvent("Tutorial_Start");
    Written(5);
    EXPECT_EQ(analytics().pending(), 1u);
    EXPECT_EQ(Errors(), 0);
    // The wait may be mentioned once, not once for each of the five frames.
    EXPECT_LE(log->CountLevel(LogLevel::Warning), 1);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    Written(1);
    EXPECT_EQ(analytics().pending(), 0u);
    EXPECT_EQ(ReadRows(Db()).size(), before + 1);
    EXPECT_EQ(Asides(), 0);
  }
}

// Two ways a store can refuse writes: the file is read-only, or its folder is, so that SQLite
// cannot create the journal it needs before changing the file. Taking either for damage would set
// a sound store aside.
TEST_F(AnalyticsTest, AReadOnlyStoreIsNoDamage) {
  struct {
    const char* dir;
    mode_t file, folder;
  } cases[] = {{"file", 0444, 0755}, {"folder", 0644, 0555}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.dir);
    std::string dir = data.path() + "/" + c.dir, path = dir + "/analytics.db";
    std::filesystem::create_directories(dir);
    AsPlayer(dir, [&] {
      analytics().SetStorePath(path);
      analytics().LogEvent("old");
      // No frame runs here; the flush alone gets the queued event into the store.
      analytics().Flush();
      ASSERT_EQ(ReadRows(path).size(), 1u);
      // Moves the service off the file before the rights change. A file already open keeps the
      // access it was opened with, so the new rights count only at the next open.
      analytics().SetStorePath(":memory:");
      std::filesystem::remove(path + "-journal");  // else it is written in place
      ASSERT_EQ(chmod(path.c_str(), c.file), 0);
      ASSERT_EQ(chmod(dir.c_str(), c.folder), 0);
      log->lines.clear();
      analytics().SetStorePath(path);
      for (int i = 0; i < 5; ++i) {
        analytics().LogEvent("GameOver");
        Written(1);
      }
      EXPECT_EQ(Errors(), 1);  // unavailable, said once
      EXPECT_EQ(analytics().status(), DependencyStatus::UnavailableOther);
      // Removing files from a folder takes write permission on it, so the rights go back before
      // the test ends.
      chmod(dir.c_str(), 0755);
      // Only the old row: the five events were not stored, and the store was not replaced.
      EXPECT_EQ(ReadRows(path).size(), 1u);
      EXPECT_EQ(Asides(), 0);
    });
  }
}

TEST_F(AnalyticsTest, AParameterThatIsNotUtf8IsStoredReplaced) {
  // The byte ff cannot occur in UTF-8. It is stored as U+FFFD, whose bytes are ef bf bd, and the
  // letters around it stay. The escape ends at the s only because s is no hex digit; a letter from
  // a to f would be drawn into it.
  analytics().LogEvent("score", "character", std::string("mr\xffspoon"));
  Written(1);
  auto rows = ReadRows(Db());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].params, "{\"character\":\"mr\xef\xbf\xbdspoon\"}");
  EXPECT_EQ(Errors(), 0);
}

TEST_F(AnalyticsTest, TimesOutOfRangeArePrintedAsSuch) {
  analytics().LogEvent("now");
  Written(1);
  // A REAL column accepts a blob as well, so a row can hold no time at all. These five come after
  // now, and the count of 5 below prints just them.
  ASSERT_EQ(Sql(Db(),
                "INSERT INTO events (time, session, name) VALUES "
                "(1e308, 's', 'far'), (-1e308, 's', 'before'), (0.9995, 's', 'epoch'), "
                "(x'00', 's', 'blob'), (1, 's', 'bell' || char(7) || char(27) || '[2J')"),
            SQLITE_OK);
  std::ostringstream out;
  EXPECT_EQ(PrintAnalytics(data.path(), 5, out), 0);
  std::string o = out.str();
  EXPECT_NE(o.find("(time out of range: 1e+308)  s  far"), std::string::npos) << o;
  EXPECT_NE(o.find("(time out of range: -1e+308)  s  before"), std::string::npos) << o;
  // 0.9995 s shows as .999: milliseconds are cut off, where rounding would carry into the next
  // second.
  EXPECT_NE(o.find("1970-01-01 00:00:00.999Z  s  epoch"), std::string::npos) << o;
  EXPECT_NE(o.find("(no time)  s  blob"), std::string::npos) << o;
  // Control characters are printed as hex escapes. Sent raw, ESC [2J would clear the terminal that
  // shows the listing.
  EXPECT_NE(o.find("bell\\x07\\x1b[2J"), std::string::npos) << o;
}

}  // namespace
}  // namespace wh::test
