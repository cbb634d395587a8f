// Kill runs of the analytics store: each frame logs a few events naming their run, frame and place.
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "services/analytics_service.h"
#include "store_kill.h"

namespace wh::kill {
namespace {

struct Ev {
  long frame;
  long i;
  std::string text;
};

// The events of one frame: none to four, with a text of any length up to a few hundred bytes.
std::vector<Ev> Events(std::mt19937_64& rng, long frame) {
  std::vector<Ev> out;
  for (uint64_t i = 0, n = Draw(rng, 5); i < n; ++i)
    out.push_back({frame, static_cast<long>(i), std::string(Draw(rng, 400), 'x')});
  return out;
}

class AnalyticsKill : public SqliteTarget {
 public:
  const char* name() const override { return "analytics"; }
  std::string file() const override { return "analytics.db"; }
  void Reset() override { rows_ = lastId_ = 0; }

  void Child(const std::string& dir, long run, uint64_t seed,
             const std::function<void(long)>& committed) override {
    EngineOptions o;
    o.dataDir = dir;
    Engine e(o);
    auto& a = e.service<AnalyticsService>();
    committed(0);
    std::mt19937_64 rng(seed);
    for (long f = 1;; ++f) {
      for (auto& ev : Events(rng, f))
        a.LogEvent("kill_test", {{"run", static_cast<long long>(run)},
                                 {"frame", static_cast<long long>(ev.frame)},
                                 {"i", static_cast<long long>(ev.i)},
                                 {"text", ev.text}});
      e.Frame();
      // The writer stores frames behind the game's back; every other frame waits for it, so that
      // kills land in its writes and reports still come. A frame is committed once nothing before
      // it waits.
      if (f % 2 == 0) a.Flush();
      if (a.pending() == 0) committed(f);
    }
  }

  Verdict Check(sqlite3* db, long run, uint64_t seed, long reported) override {
    Verdict v;
    sqlite3_stmt* st = nullptr;
    // Rows of earlier runs, as the last check found them.
    long before = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM events WHERE id <= ?", -1, &st, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_int64(st, 1, lastId_);
      if (sqlite3_step(st) == SQLITE_ROW) before = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    st = nullptr;
    if (before < 0 && rows_ == 0) before = 0;  // killed before the table was made
    if (before != rows_) {
      v.intact = false;
      v.why = fmt::format("{} rows of earlier runs, not {}", before, rows_);
    }

    // This run's rows: in order, each the next event of the run, nothing missing between them.
    std::mt19937_64 rng(seed);
    std::vector<Ev> want;
    std::vector<long> eventsBy{0};  // events through each frame
    long found = 0, frame = 0;
    int rc = sqlite3_prepare_v2(
        db, "SELECT id, name, parameters FROM events WHERE id > ? ORDER BY id", -1, &st, nullptr);
    if (rc == SQLITE_OK) sqlite3_bind_int64(st, 1, lastId_);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
      rc = SQLITE_OK;
      while (static_cast<long>(want.size()) <= found && frame < reported + 100000) {
        auto evs = Events(rng, ++frame);
        want.insert(want.end(), evs.begin(), evs.end());
        eventsBy.push_back(static_cast<long>(want.size()));
      }
      lastId_ = sqlite3_column_int64(st, 0);
      const unsigned char* name = sqlite3_column_text(st, 1);
      const unsigned char* params = sqlite3_column_text(st, 2);
      auto p = nlohmann::json::parse(params ? reinterpret_cast<const char*>(params) : "", nullptr,
                                     /*allow_exceptions=*/false);
      const Ev* w = found < static_cast<long>(want.size()) ? &want[found] : nullptr;
      bool same = w && name && std::string(reinterpret_cast<const char*>(name)) == "kill_test" &&
                  p.is_object() && p.value("run", -1L) == run &&
                  p.value("frame", -1L) == w->frame && p.value("i", -1L) == w->i &&
                  p.value("text", std::string("?")) == w->text;
      if (!same && v.intact) {
        v.intact = false;
        v.why = fmt::format("row {} is not event {} of the run", lastId_, found);
      }
      ++found;
    }
    if (rc == SQLITE_ERROR && rows_ == 0 && found == 0 &&
        std::string(sqlite3_errmsg(db)).starts_with("no such table"))
      rc = SQLITE_DONE;
    if (rc != SQLITE_DONE) {
      v.intact = false;
      v.why = fmt::format("cannot read the events: {}", sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);

    // Frames whose events are all in the file.
    while (static_cast<long>(eventsBy.size()) <= reported + 1) {
      auto evs = Events(rng, ++frame);
      eventsBy.push_back(eventsBy.back() + static_cast<long>(evs.size()));
    }
    if (reported > 0 && eventsBy[static_cast<size_t>(reported)] > found) {
      long whole = 0;
      while (eventsBy[static_cast<size_t>(whole) + 1] <= found) ++whole;
      v.lost = reported - whole;
      v.why = fmt::format("{} events of the run stored, frame {} needs {}", found, reported,
                          eventsBy[static_cast<size_t>(reported)]);
    }
    rows_ = std::max(before, 0L) + found;
    return v;
  }

 private:
  long rows_ = 0;    // rows in the store after the last check
  long lastId_ = 0;  // the last of them
};

}  // namespace

std::unique_ptr<Target> AnalyticsTarget() {
  return std::make_unique<AnalyticsKill>();
}

}  // namespace wh::kill
