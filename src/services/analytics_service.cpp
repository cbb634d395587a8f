#include "services/analytics_service.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/sqlite_store.h"

namespace wh {

using sqlite_store::IsDamage;
using sqlite_store::IsLocked;
using sqlite_store::IsReadOnly;

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY, time REAL NOT NULL, "
    "session TEXT NOT NULL, name TEXT NOT NULL, parameters TEXT)";
// Beyond this many unwritten events new ones are dropped rather than eating memory.
constexpr size_t kMaxBuffered = 500000;

double Now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string NewSession() {
  std::random_device rd;
  std::uniform_int_distribution<unsigned> d(0, 15);
  std::string s(16, '0');
  for (char& c : s) c = "0123456789abcdef"[d(rd)];
  return s;
}

int Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

void ParamsJson(const std::optional<AnalyticsParameter>& one,
                const std::vector<AnalyticsParameter>& params, std::string& out) {
  nlohmann::json o = nlohmann::json::object();
  auto add = [&](const AnalyticsParameter& p) {
    std::visit([&](auto& v) { o[p.name] = v; }, p.value);
  };
  if (one) add(*one);
  for (auto& p : params) add(p);
  // A text that is not UTF-8 is written with replacement characters rather than failing the write.
  out = o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// UTC with milliseconds. A stored time outside the years 1970..9999 (a damaged or foreign row)
// is shown as such rather than converted, which would overflow.
std::string FormatTime(double t) {
  constexpr double kLast = 253402300799.999;  // 9999-12-31 23:59:59.999
  if (!std::isfinite(t) || t < 0 || t > kLast) return fmt::format("(time out of range: {})", t);
  double whole = std::floor(t);
  std::time_t secs = static_cast<std::time_t>(whole);
  int ms = std::min(999, static_cast<int>((t - whole) * 1000));
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return fmt::format("{}.{:03d}Z", buf, ms);
}

// Text of a row as it may be printed on a terminal: control characters are shown escaped.
std::string Printable(std::string s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f)
      out += fmt::format("\\x{:02x}", c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

const char* DependencyStatusName(DependencyStatus s) {
  switch (s) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  return "?";
}

AnalyticsService::AnalyticsService(Engine& e) : engine_(e), session_(NewSession()) {
  const std::string& dir = e.options().dataDir;
  path_ = dir.empty() ? std::string(":memory:")
                      : (std::filesystem::path(dir) / "analytics.db").string();
  writerPath_ = path_;
}

AnalyticsService::~AnalyticsService() {
  std::unique_lock lock(mu_);
  if (!queue_.empty() || inHand_ > 0 || resetAsked_) Wait(false, lock);
  if (writer_.joinable()) {
    stop_ = true;
    wake_.notify_one();
    lock.unlock();
    writer_.join();
  }
  Close();
}

AnalyticsService& AnalyticsService::Get() {
  return Engine::current()->service<AnalyticsService>();
}

DependencyStatus AnalyticsService::status() const {
  std::lock_guard lock(mu_);
  return status_;
}
std::string AnalyticsService::lastError() const {
  std::lock_guard lock(mu_);
  return error_;
}
size_t AnalyticsService::pending() const {
  std::lock_guard lock(mu_);
  return queue_.size() + inHand_;
}
long long AnalyticsService::dropped() const {
  std::lock_guard lock(mu_);
  return dropped_;
}

void AnalyticsService::SetStorePath(std::string path) {
  std::unique_lock lock(mu_);
  if (!queue_.empty() || inHand_ > 0 || resetAsked_) Wait(false, lock);
  path_ = std::move(path);
  nextPath_ = path_;
  reopenAsked_ = true;
  unusable_ = false;
  status_ = DependencyStatus::UnavailableOther;
  error_.clear();
  // The old file is closed before this returns: callers may move or remove it.
  if (writer_.joinable()) Wait(false, lock);
}

void AnalyticsService::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  checks_.push_back({engine_.frameCount(), std::move(done)});
}

void AnalyticsService::LogEvent(std::string name) {
  Push(std::move(name), std::nullopt, {});
}
void AnalyticsService::LogEvent(std::string name, std::string p, long long v) {
  Push(std::move(name), AnalyticsParameter(std::move(p), v), {});
}
void AnalyticsService::LogEvent(std::string name, std::string p, double v) {
  Push(std::move(name), AnalyticsParameter(std::move(p), v), {});
}
void AnalyticsService::LogEvent(std::string name, std::string p, std::string v) {
  Push(std::move(name), AnalyticsParameter(std::move(p), std::move(v)), {});
}
void AnalyticsService::LogEvent(std::string name, std::vector<AnalyticsParameter> params) {
  Push(std::move(name), std::nullopt, std::move(params));
}

void AnalyticsService::Push(std::string name, std::optional<AnalyticsParameter> one,
                            std::vector<AnalyticsParameter> params) {
  double now = Now();
  bool warn = false;
  {
    std::lock_guard lock(mu_);
    // Once the store is known to be unusable, events go nowhere; before that they wait for it.
    if (!collecting_ || unusable_) {
      ++dropped_;
      return;
    }
    if (queue_.size() + inHand_ >= kMaxBuffered) {
      warn = dropped_++ == 0;
    } else {
      queue_.push_back({now, std::move(name), std::move(one), std::move(params)});
    }
  }
  if (warn) Log::Warning("analytics: too many events waiting to be written; dropping");
}

void AnalyticsService::ResetAnalyticsData() {
  std::vector<Event> forgotten;
  {
    std::lock_guard lock(mu_);
    forgotten.swap(queue_);
    resetAsked_ = true;
    session_ = NewSession();
    ++sessionVersion_;
    Kick();
  }
}

void AnalyticsService::Flush() {
  std::unique_lock lock(mu_);
  if (queue_.empty() && inHand_ == 0 && !resetAsked_) return;
  Wait(false, lock);
}

void AnalyticsService::Kick() {
  if (!writer_.joinable()) writer_ = std::thread([this] { WriterMain(); });
  kick_ = true;
  wake_.notify_one();
}

void AnalyticsService::Wait(bool open, std::unique_lock<std::mutex>& lock) {
  openAsked_ = openAsked_ || open;
  uint64_t ticket = ++asked_;
  Kick();
  passDone_.wait(lock, [&] { return answered_ >= ticket; });
}

void AnalyticsService::OnEndOfFrame() {
  {
    std::lock_guard lock(mu_);
    // A batch still in hand after a failed write is tried again once a frame.
    if (!queue_.empty() || inHand_ > 0) Kick();
  }
  if (checks_.empty()) return;
  // Checks complete in a frame after the one that asked, once the store has been tried.
  for (auto& c : checks_)
    if (c.frame < engine_.frameCount()) dueChecks_.push_back(std::move(c));
  std::erase_if(checks_, [&](const Check& c) { return c.frame < engine_.frameCount(); });
  if (dueChecks_.empty()) return;
  DependencyStatus s;
  {
    std::unique_lock lock(mu_);
    Wait(true, lock);
    s = status_;
  }
  for (auto& c : dueChecks_)
    if (c.done) engine_.Guard("analytics dependency check", [&] { c.done(s); });
  dueChecks_.clear();
}

void AnalyticsService::WriterMain() {
  std::unique_lock lock(mu_);
  for (;;) {
    wake_.wait(lock, [&] { return kick_ || stop_; });
    if (!kick_) return;  // stopped, with nothing asked for
    kick_ = false;
    Work w;
    w.asked = asked_;
    w.open = std::exchange(openAsked_, false);
    w.reopen = std::exchange(reopenAsked_, false);
    if (w.reopen) w.path = nextPath_;
    w.reset = std::exchange(resetAsked_, false);
    if (w.reset) {
      // What the writer still held was logged before the reset: it is forgotten too.
      inHand_ = 0;
      batch_.clear();
    }
    if (writerSessionVersion_ != sessionVersion_) {
      // The queue holds only events of the current session: a reset empties it.
      writerSession_ = session_;
      writerSessionVersion_ = sessionVersion_;
    }
    if (batch_.empty()) {
      batch_.swap(queue_);  // the queue keeps the capacity of the last batch
    } else {
      std::move(queue_.begin(), queue_.end(), std::back_inserter(batch_));
      queue_.clear();
    }
    inHand_ = batch_.size();
    lock.unlock();
    Pass(w);
    lock.lock();
    answered_ = std::max(answered_, w.asked);
    passDone_.notify_all();
  }
}

void AnalyticsService::Pass(const Work& w) {
  if (w.reopen) {
    Close();
    writerPath_ = w.path;
    openTried_ = lockReported_ = writeReported_ = false;
  }
  if (w.reset) resetDue_ = true;
  if (w.open || resetDue_ || !batch_.empty()) EnsureOpen();
  if (resetDue_ && db_) {
    int rc = Exec(db_, "DELETE FROM events");
    if (!IsLocked(rc)) resetDue_ = false;  // a lock: tried again at the next pass
    if (rc != SQLITE_OK && !IsLocked(rc))
      Log::Errorf("analytics: reset failed: {}", sqlite3_errmsg(db_));
  }
  if (!resetDue_ && !batch_.empty() && db_) Write();
}

void AnalyticsService::SetStatus(DependencyStatus s, std::string error) {
  std::lock_guard lock(mu_);
  status_ = s;
  error_ = std::move(error);
}

int AnalyticsService::OpenAt(int waitMs, std::string* why) {
  int rc = sqlite3_open_v2(writerPath_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, waitMs);
    // No syncing: a write-ahead log's checkpoints and fsyncs cost tens of milliseconds a commit.
    // An operating-system crash may damage the file; it is then set aside.
    rc = Exec(db_, "PRAGMA journal_mode=TRUNCATE");
    if (rc == SQLITE_OK) rc = Exec(db_, "PRAGMA synchronous=OFF");
    if (rc == SQLITE_OK) rc = Exec(db_, kSchema);
    const char* sql = "INSERT INTO events (time, session, name, parameters) VALUES (?, ?, ?, ?)";
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, sql, -1, &insert_, nullptr);
    if (rc == SQLITE_OK && sqlite3_db_readonly(db_, "main") == 1) rc = SQLITE_READONLY;
  }
  if (rc != SQLITE_OK) {
    *why = db_ && !IsReadOnly(rc) ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    Close();
  }
  return rc;
}

bool AnalyticsService::SetAside() {
  std::string aside = sqlite_store::SetAside(writerPath_);
  if (aside.empty()) return false;
  Log::Errorf("analytics: {} was damaged; moved it to {} and started a new store", writerPath_,
              aside);
  return true;
}

void AnalyticsService::GiveUp(const std::string& why) {
  Close();
  openTried_ = true;
  std::string error = fmt::format("cannot use {}: {}", writerPath_, why);
  {
    std::lock_guard lock(mu_);
    unusable_ = true;
    status_ = DependencyStatus::UnavailableOther;
    error_ = error;
    dropped_ += static_cast<long long>(queue_.size() + batch_.size());
    queue_.clear();
    inHand_ = 0;
  }
  batch_.clear();
  Log::Errorf("analytics: {}; events will not be stored", error);
}

bool AnalyticsService::EnsureOpen() {
  if (db_ || openTried_) return db_ != nullptr;
  std::string why;
  int waitMs = lockWaitMs.load();
  int rc = OpenAt(lockReported_ ? 0 : waitMs, &why);
  if (IsLocked(rc)) {
    // Another program holds the store: events wait, and opening is tried again next frame.
    if (!lockReported_)
      Log::Warningf("analytics: {} is locked by another program; events wait until it is free",
                    writerPath_);
    lockReported_ = true;
    SetStatus(DependencyStatus::Available, "");
    return false;
  }
  openTried_ = true;
  std::error_code ec;
  bool isFile = writerPath_ != ":memory:" && std::filesystem::is_regular_file(writerPath_, ec);
  if (IsDamage(rc) && isFile && SetAside()) rc = OpenAt(waitMs, &why);
  if (rc != SQLITE_OK) {
    GiveUp(why);
    return false;
  }
  if (lockReported_) Log::Infof("analytics: {} is free again", writerPath_);
  lockReported_ = false;
  SetStatus(DependencyStatus::Available, "");
  return true;
}

void AnalyticsService::Close() {
  if (insert_) sqlite3_finalize(insert_);
  insert_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

// A failed statement of a write: the batch stays in hand unless the store cannot take it. True
// when a new store took the damaged one's place and the batch may be written again now.
bool AnalyticsService::WriteFailed(int rc) {
  std::string why = sqlite3_errmsg(db_);
  Exec(db_, "ROLLBACK");
  if (IsLocked(rc)) return false;  // a reader such as wakehouse-cli: a later pass writes them
  if (IsDamage(rc)) {
    Close();
    std::string reopen;
    if (SetAside() && OpenAt(lockWaitMs.load(), &reopen) == SQLITE_OK) return true;
    GiveUp(reopen.empty() ? why : reopen);
  } else if (IsReadOnly(rc)) {
    GiveUp(why);
  } else if (!writeReported_) {
    writeReported_ = true;
    Log::Errorf("analytics: cannot write {}: {}; will retry", writerPath_, why);
  }
  return false;
}

void AnalyticsService::Write() {
  // A damaged store is replaced once a pass, so that a flush finds the batch in the new one.
  for (int attempt = 0; attempt < 2 && db_; ++attempt) {
    int rc = WriteBatch();
    if (rc == SQLITE_OK) {
      if (writeReported_) Log::Infof("analytics: {} is written again", writerPath_);
      writeReported_ = false;
      {
        std::lock_guard lock(mu_);
        inHand_ = 0;
      }
      batch_.clear();  // the strings are freed here, off the main thread
      return;
    }
    if (!WriteFailed(rc)) return;
  }
}

int AnalyticsService::WriteBatch() {
  sqlite3_busy_timeout(db_, lockWaitMs.load());
  if (int rc = Exec(db_, "BEGIN"); rc != SQLITE_OK) return rc;
  for (const Event& ev : batch_) {
    sqlite3_bind_double(insert_, 1, ev.time);
    sqlite3_bind_text(insert_, 2, writerSession_.data(), static_cast<int>(writerSession_.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert_, 3, ev.name.data(), static_cast<int>(ev.name.size()), SQLITE_STATIC);
    if (!ev.one && ev.params.empty()) {
      sqlite3_bind_null(insert_, 4);
    } else {
      ParamsJson(ev.one, ev.params, params_);
      sqlite3_bind_text(insert_, 4, params_.data(), static_cast<int>(params_.size()),
                        SQLITE_STATIC);
    }
    int rc = sqlite3_step(insert_);
    sqlite3_reset(insert_);
    if (rc != SQLITE_DONE) return rc;
  }
  return Exec(db_, "COMMIT");
}

int PrintAnalytics(const std::string& dataDir, int last, std::ostream& out) {
  std::string path = (std::filesystem::path(dataDir) / "analytics.db").string();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    out << "no analytics store at " << path << "\n";
    return 1;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    out << "cannot open " << path << ": " << (db ? sqlite3_errmsg(db) : "out of memory") << "\n";
    sqlite3_close(db);
    return 1;
  }
  // The game writes at the end of its frames; its lock is waited for like the game waits.
  sqlite3_busy_timeout(db, 2000);
  const char* sql =
      "SELECT time, session, name, parameters FROM "
      "(SELECT id, time, session, name, parameters FROM events ORDER BY id DESC LIMIT ?) "
      "ORDER BY id";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    out << "cannot read " << path << ": " << sqlite3_errmsg(db) << "\n";
    sqlite3_close(db);
    return 1;
  }
  sqlite3_bind_int64(st, 1, last > 0 ? last : -1);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto text = [&](int col) {
      const unsigned char* t = sqlite3_column_text(st, col);
      return Printable(t ? std::string(reinterpret_cast<const char*>(t)) : std::string());
    };
    int kind = sqlite3_column_type(st, 0);
    std::string time = kind == SQLITE_INTEGER || kind == SQLITE_FLOAT
                           ? FormatTime(sqlite3_column_double(st, 0))
                           : std::string("(no time)");
    out << time << "  " << text(1) << "  " << text(2);
    std::string params = text(3);
    if (!params.empty()) out << "  " << params;
    out << "\n";
  }
  int code = 0;
  if (rc != SQLITE_DONE) {
    out << "cannot read " << path << ": " << sqlite3_errmsg(db) << "\n";
    code = 1;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return code;
}

}  // namespace wh
