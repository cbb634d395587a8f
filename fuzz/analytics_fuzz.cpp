// The analytics store as it is read back: each line of the input is a row of its events table,
// "id<TAB>time<TAB>session<TAB>name<TAB>parameters" (see WriteRows), in analytics.db of a fresh
// data folder. `wakehouse-cli analytics` must print one line per stored event, whatever the
// values; then the game opens the store, logs an event and writes it beside the others.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "fuzz_support.h"
#include "services/analytics_service.h"

namespace {

long Rows(const std::string& path) {
  sqlite3* db = nullptr;
  long n = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM events", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

}  // namespace

WH_FUZZ_TARGET(analytics) {
  const std::string dir = wh::fuzz::FreshDataDir();
  const std::string path = dir + "/analytics.db";
  wh::fuzz::WriteRows(path,
                      "CREATE TABLE events (id INTEGER PRIMARY KEY, time REAL NOT NULL, "
                      "session TEXT NOT NULL, name TEXT NOT NULL, parameters TEXT)",
                      "INSERT OR REPLACE INTO events VALUES (?, ?, ?, ?, ?)", 5,
                      wh::fuzz::Text(data, size));
  const long rows = Rows(path);

  std::ostringstream out;
  if (wh::PrintAnalytics(dir, 0, out) == 0) {
    std::string text = out.str();
    long lines = 0;
    for (char c : text) lines += c == '\n';
    if (lines != rows) {
      std::fprintf(stderr, "%ld events printed as %ld lines:\n%s", rows, lines, text.c_str());
      std::abort();
    }
  }

  auto engine = wh::fuzz::MakeEngine(wh::fuzz::RepoAssets(), dir);
  wh::AnalyticsService::Get().LogEvent("Fuzz_Event");
  engine->RunFrames(1);
  return 0;
}
