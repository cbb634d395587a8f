/*
 * Run drives the cycle: it draws a child seed, a report count and a spin, forks, reads frame
 * numbers from the pipe, kills the child, drains the pipe, then hands the last number to the
 * target's Inspect. For SQLite stores Inspect checks a copy and passes it to Check, which rebuilds
 * the expected contents by replaying the same seed. The preferences target keeps those contents in
 * the parent, and each fork gives the child a copy to compare with what its store reads on
 * opening. So Inspect has to finish before the next fork.
 */
#include "store_kill.h"

#include <fmt/format.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <variant>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"

namespace wh::kill {
namespace fs = std::filesystem;

namespace {

// A new store every so many kills keeps the copies and checks small in long runs.
constexpr long kKillsPerStore = 250;
// After the reports it waits for, the parent spins up to this many turns (tens of microseconds:
// about a frame's write).
constexpr uint64_t kMaxSpin = 60000;

// Reads one whole long, going on after short reads and signals. False means end of file or an
// error, and a partly read number is then no report, though some bytes of *n may have changed.
bool ReadReport(int fd, long* n) {
  size_t got = 0;
  char* p = reinterpret_cast<char*>(n);
  while (got < sizeof *n) {
    ssize_t r = read(fd, p + got, sizeof *n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// Keeps the first ten messages only; the counters in Stats go on counting past that.
void Fault(Stats& s, std::string why) {
  if (s.faults.size() < 10) s.faults.push_back(std::move(why));
}

// The files the kill left, copied so that checking them leaves the originals to the next child.
bool CopyStore(const std::string& from, const std::string& to) {
  // The check folder is emptied first, since a -wal or -journal left from the previous check could
  // otherwise be applied to the new copy. A side file that does not exist is skipped. The -shm
  // file is not copied because SQLite rebuilds that index from the WAL.
  std::error_code ec;
  fs::remove_all(fs::path(to).parent_path(), ec);
  fs::create_directories(fs::path(to).parent_path(), ec);
  for (const char* side : {"", "-wal", "-journal"}) {
    if (!fs::exists(from + side, ec)) continue;
    if (!fs::copy_file(from + side, to + side, ec)) return false;
  }
  return true;
}

// Joins the result rows with ";", so a sound file gives exactly "ok;". If the statement cannot be
// prepared or stops before SQLITE_DONE, the error text is appended and the result can no longer
// equal "ok;".
std::string IntegrityCheck(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  std::string out;
  int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  while (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    out += t ? reinterpret_cast<const char*>(t) : "";
    out += ";";
  }
  if (rc != SQLITE_OK || sqlite3_errcode(db) != SQLITE_DONE) out += sqlite3_errmsg(db);
  sqlite3_finalize(st);
  return out;
}

}  // namespace

Verdict SqliteTarget::Inspect(const std::string& dir, long run, uint64_t seed, long reported) {
  Verdict v;
  auto note = [&](const std::string& why) { v.why += (v.why.empty() ? "" : "; ") + why; };
  auto fault = [&](const std::string& why) {
    v.intact = false;
    note(why);
  };
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir, ec)) {
    // The set-aside file is removed once noted, so that the next inspection does not report it
    // again.
    if (e.path().filename().string().find(".corrupt-") != std::string::npos) {
      fault(fmt::format("the store set its file aside as {}", e.path().filename().string()));
      fs::remove(e.path(), ec);
    }
  }
  const std::string store = dir + "/" + file();
  // No file yet is an empty store: frames that wrote nothing (a store opened at its first write)
  // lose nothing by it, and the check says which frames did write.
  const bool made = fs::exists(store, ec);
  // The copy goes in a sibling of the store folder: for "x/store" it is "x/check/" plus the file
  // name, out of the next child's way.
  const std::string copy = (fs::path(dir).parent_path() / "check" / file()).string();
  if (made && !CopyStore(store, copy)) {
    fault(fmt::format("cannot copy {}", store));
    return v;
  }
  sqlite3* db = nullptr;
  // Opened for writing so that SQLite can recover the copy from its -wal or -journal. With no
  // file, an empty in-memory database stands in and Check runs on it as on any other.
  int rc = sqlite3_open_v2(made ? copy.c_str() : ":memory:", &db,
                           SQLITE_OPEN_READWRITE | (made ? 0 : SQLITE_OPEN_CREATE), nullptr);
  std::string check = rc == SQLITE_OK ? IntegrityCheck(db) : sqlite3_errstr(rc);
  if (check != "ok;") {
    fault(fmt::format("integrity check: {}", check));
  } else {
    Verdict c = Check(db, run, seed, reported);
    v.intact = v.intact && c.intact;
    v.lost += c.lost;
    if (!c.intact || c.lost)
      note(made ? c.why : fmt::format("no store after {} committed frames: {}", reported, c.why));
  }
  sqlite3_close(db);
  return v;
}

Stats Run(Target& t, const std::string& dir, long kills, uint64_t seed) {
  std::mt19937_64 rng(seed);
  Stats s;
  const std::string storeDir = dir + "/store";
  for (long k = 0; k < kills; ++k) {
    if (k % kKillsPerStore == 0) {
      std::error_code ec;
      fs::remove_all(storeDir, ec);
      fs::create_directories(storeDir, ec);
      t.Reset();
    }
    // All three draws come before anything that depends on timing, so one seed gives the same
    // sequence of child seeds, waits and spins. A wait of 0 lets the kill land while the child is
    // still opening the store.
    uint64_t childSeed = rng();
    uint64_t waitFor = Draw(rng, t.maxReports() + 1);
    uint64_t spin = Draw(rng, kMaxSpin);

    int fds[2];
    if (pipe(fds) != 0) {
      Fault(s, fmt::format("no pipe: {}", std::strerror(errno)));
      break;
    }
    // Flushed before the fork, or the child would inherit buffered text and could print it a
    // second time.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
      Fault(s, fmt::format("no child: {}", std::strerror(errno)));
      close(fds[0]);
      close(fds[1]);
      break;
    }
    if (pid == 0) {
      // The store's own lines (a lock, a damaged file) would drown the results; faults are listed.
      Log::SetStderr(false);
      close(fds[0]);
      int out = fds[1];
      t.Child(storeDir, k, childSeed, [out](long n) {
        // A write this small to a pipe is atomic, so the kill cannot leave half a number in it.
        // _exit skips the exit handlers and stdio buffers inherited from the parent.
        if (write(out, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(0);
      });
      _exit(3);  // the store did not read back what the last check found
    }
    // The parent has to drop its own write end: while that is open the pipe never reaches end of
    // file, and the draining loop below would block for ever.
    close(fds[1]);
    // -1 means not even the opening was reported, 0 that the store opened and no frame was yet
    // reported.
    long reported = -1, n = 0;
    for (uint64_t got = 0; got < waitFor && ReadReport(fds[0], &n); ++got) reported = n;
    // The empty asm statement keeps the compiler from removing a loop that does nothing.
    for (uint64_t i = 0; i < spin; ++i) asm volatile("" ::: "memory");
    ::kill(pid, SIGKILL);
    int status = 0;
    // Once the child is reaped nothing more can enter the pipe, so the loop after this picks up
    // what it reported during the spin. With a wait of 3 the parent has read 0, 1 and 2; if 3 and
    // 4 followed before the kill, reported becomes 4.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    while (ReadReport(fds[0], &n)) reported = n;
    close(fds[0]);
    ++s.kills;
    if (reported > 0) s.framesCommitted += reported;

    // A child runs until killed, so any exit of its own is a failure. The files are still
    // inspected, which also brings the target's expectations up to date for the next child.
    if (!WIFSIGNALED(status)) {
      ++s.integrityFailures;
      Fault(s, fmt::format("kill {}: the child ended by itself (status {}){}", k, status,
                           WIFEXITED(status) && WEXITSTATUS(status) == 3
                               ? ": the store read other values than the file held"
                               : ""));
    }
    Verdict v = t.Inspect(storeDir, k, childSeed, reported);
    if (!v.intact) ++s.integrityFailures;
    s.framesLost += v.lost;
    if (!v.intact || v.lost)
      Fault(s,
            fmt::format("kill {} (child seed {}, {} reported): {}", k, childSeed, reported, v.why));
  }
  return s;
}

namespace {
// Forwards everything to the wrapped target except the reports, which are raised by one. If frame
// 3 is reported as 4 and the kill comes before frame 4 is in the file, Check finds 3 and counts
// one lost frame.
class OverstatingTarget : public Target {
 public:
  explicit OverstatingTarget(std::unique_ptr<Target> t) : t_(std::move(t)) {}
  const char* name() const override { return t_->name(); }
  std::string file() const override { return t_->file(); }
  void Reset() override { t_->Reset(); }
  uint64_t maxReports() const override { return t_->maxReports(); }
  void Child(const std::string& dir, long run, uint64_t seed,
             const std::function<void(long)>& committed) override {
    t_->Child(dir, run, seed, [&](long n) { committed(n + 1); });
  }
  Verdict Inspect(const std::string& dir, long run, uint64_t seed, long reported) override {
    return t_->Inspect(dir, run, seed, reported);
  }

 private:
  std::unique_ptr<Target> t_;
};
}  // namespace

std::unique_ptr<Target> Overstating(std::unique_ptr<Target> target) {
  return std::make_unique<OverstatingTarget>(std::move(target));
}

// ---- preferences ----

namespace {

using PrefValue = std::variant<int, float, std::string>;
using PrefState = std::map<std::string, PrefValue>;

// Keys run from k0 to k39. PrefFrame draws from this range and Holds walks it, so both have to use
// the same bound.
constexpr int kPrefKeys = 40;

// DeleteAll ignores key and value, and Delete ignores value.
struct PrefOp {
  enum Kind { Set, Delete, DeleteAll } kind;
  std::string key;
  PrefValue value;
};

// One frame's writes: a few keys set to any kind or deleted, now and then everything deleted, and
// always "frame" naming the run and frame, so a check knows which frame the file holds.
std::vector<PrefOp> PrefFrame(std::mt19937_64& rng, long run, long frame) {
  // The child and Check both call this with an rng from the same seed and have to get the same
  // operations, so the number and order of draws may depend on nothing but the rng.
  std::vector<PrefOp> ops;
  if (Draw(rng, 100) == 0) ops.push_back({PrefOp::DeleteAll, "", 0});
  for (uint64_t i = 0, n = 1 + Draw(rng, 8); i < n; ++i) {
    std::string key = "k" + std::to_string(Draw(rng, kPrefKeys));
    switch (Draw(rng, 6)) {
      case 0:
      case 1:
        ops.push_back({PrefOp::Set, key, static_cast<int>(rng())});
        break;
      case 2:
        // A 20-bit integer over 64 is exact in a float, for example 100 / 64 = 1.5625, so it goes
        // through SQLite's double unchanged and can be compared with ==.
        ops.push_back({PrefOp::Set, key, static_cast<float>(Draw(rng, 1 << 20)) / 64.f});
        break;
      case 3:
      case 4: {
        // Now and then longer than a page, so that a frame spans overflow pages.
        size_t len = Draw(rng, 10) == 0 ? 5000 + Draw(rng, 5000) : Draw(rng, 200);
        ops.push_back({PrefOp::Set, key, std::string(len, static_cast<char>('a' + Draw(rng, 26)))});
        break;
      }
      default:
        ops.push_back({PrefOp::Delete, key, 0});
    }
  }
  // Comes last, so the marker survives a DeleteAll in the same frame.
  ops.push_back({PrefOp::Set, "frame", fmt::format("{}.{}", run, frame)});
  return ops;
}

// The model of the store: replaying the operations on a map gives the contents the file should
// have. Deleting an absent key changes nothing.
void Apply(const std::vector<PrefOp>& ops, PrefState& state) {
  for (auto& op : ops) {
    if (op.kind == PrefOp::DeleteAll)
      state.clear();
    else if (op.kind == PrefOp::Delete)
      state.erase(op.key);
    else
      state[op.key] = op.value;
  }
}

void Apply(const std::vector<PrefOp>& ops, PreferencesStore& store) {
  for (auto& op : ops) {
    if (op.kind == PrefOp::DeleteAll) {
      store.DeleteAll();
    } else if (op.kind == PrefOp::Delete) {
      store.DeleteKey(op.key);
    } else if (auto* i = std::get_if<int>(&op.value)) {
      store.SetInt(op.key, *i);
    } else if (auto* f = std::get_if<float>(&op.value)) {
      store.SetFloat(op.key, *f);
    } else {
      store.SetString(op.key, std::get<std::string>(op.value));
    }
  }
}

// What the store read is `state`, key by key, kind by kind.
bool Holds(const PreferencesStore& store, const PrefState& state) {
  // The turn at -1 stands for the "frame" key, which lies outside the numbered ones.
  for (int k = -1; k < kPrefKeys; ++k) {
    std::string key = k < 0 ? "frame" : "k" + std::to_string(k);
    auto it = state.find(key);
    if (it == state.end()) {
      if (store.HasKey(key)) return false;
      continue;
    }
    const PrefValue& v = it->second;
    // Each fallback differs from the wanted value (~5 is -6, for instance), so a getter that
    // returns its fallback cannot pass for a match.
    bool same = std::visit(
        [&](auto& want) {
          using T = std::decay_t<decltype(want)>;
          if constexpr (std::is_same_v<T, int>)
            return store.GetInt(key, ~want) == want;
          else if constexpr (std::is_same_v<T, float>)
            return store.GetFloat(key, want + 1) == want;
          else
            return store.GetString(key, want + "?") == want;
        },
        v);
    if (!same) return false;
  }
  return true;
}

bool ReadPrefs(sqlite3* db, PrefState* out, std::string* why) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &st, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    // Set back to SQLITE_OK because the loop condition tests it before the next step; after the
    // last row rc stays SQLITE_DONE.
    rc = SQLITE_OK;
    std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    int kind = sqlite3_column_int(st, 1);
    if (kind == 0)
      (*out)[key] = sqlite3_column_int(st, 2);
    else if (kind == 1)
      (*out)[key] = static_cast<float>(sqlite3_column_double(st, 2));
    else
      (*out)[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                                static_cast<size_t>(sqlite3_column_bytes(st, 2)));
  }
  sqlite3_finalize(st);
  // A run killed before the table was made leaves a file without it.
  if (rc == SQLITE_ERROR && std::string(sqlite3_errmsg(db)).starts_with("no such table"))
    return true;
  if (rc != SQLITE_DONE) *why = fmt::format("cannot read the settings: {}", sqlite3_errmsg(db));
  return rc == SQLITE_DONE;
}

class PreferencesKill : public SqliteTarget {
 public:
  const char* name() const override { return "preferences"; }
  std::string file() const override { return "prefs.db"; }
  void Reset() override { expected_.clear(); }

  void Child(const std::string& dir, long run, uint64_t seed,
             const std::function<void(long)>& committed) override {
    EngineOptions o;
    o.dataDir = dir;
    Engine e(o);
    // Returning here makes Run's child exit with status 3, which the parent lists as a fault.
    if (!Holds(e.prefs(), expected_)) return;
    committed(0);
    std::mt19937_64 rng(seed);
    for (long f = 1;; ++f) {
      Apply(PrefFrame(rng, run, f), e.prefs());
      e.Frame();
      // A frame with writes still pending goes unreported; a later report covers it, as frames are
      // numbered in order.
      if (e.prefs().pending() == 0) committed(f);
    }
  }

  Verdict Check(sqlite3* db, long run, uint64_t seed, long reported) override {
    Verdict v;
    PrefState found;
    if (!ReadPrefs(db, &found, &v.why)) {
      v.intact = false;
      return v;
    }
    // Stays 0 when the marker is absent or names another run, meaning no frame of this run reached
    // the file; the contents then have to equal what the last check found.
    long frame = 0;
    auto it = found.find("frame");
    if (it != found.end()) {
      auto* s = std::get_if<std::string>(&it->second);
      long r = -1, f = 0;
      if (s && std::sscanf(s->c_str(), "%ld.%ld", &r, &f) == 2 && r == run) frame = f;
    }
    std::mt19937_64 rng(seed);
    PrefState want = expected_;
    for (long f = 1; f <= frame; ++f) Apply(PrefFrame(rng, run, f), want);
    // One frame past the last report is allowed, as the kill can fall between commit and report.
    // With 5 reported, a file at 3 has lost 2, a file at 5 or 6 has its values compared, and 7 is
    // a fault.
    if (frame < reported) {
      v.lost = reported - frame;
      v.why = fmt::format("the file holds frame {}", frame);
    } else if (frame > reported + 1) {
      v.intact = false;
      v.why = fmt::format("the file holds frame {}, beyond the frame being written", frame);
    } else if (found != want) {
      v.intact = false;
      v.why = fmt::format("the file names frame {} but holds other values", frame);
    }
    // Taken over even after a mismatch, since the next child opens these same files and one bad
    // kill should not fail the runs after it.
    expected_ = std::move(found);
    return v;
  }

 private:
  PrefState expected_;  // what the last check found
};

}  // namespace

std::unique_ptr<Target> PreferencesTarget() {
  return std::make_unique<PreferencesKill>();
}

}  // namespace wh::kill
