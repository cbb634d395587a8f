#include "services/analytics_service.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>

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

std::string ParamsJson(const std::vector<AnalyticsParameter>& params) {
  nlohmann::json o = nlohmann::json::object();
  for (auto& p : params) std::visit([&](auto& v) { o[p.name] = v; }, p.value);
  // A text that is not UTF-8 is written with replacement characters rather than failing the frame.
  return o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
}

AnalyticsService::~AnalyticsService() {
  Flush();
  Close();
}

AnalyticsService& AnalyticsService::Get() {
  return Engine::current()->service<AnalyticsService>();
}

void AnalyticsService::SetStorePath(std::string path) {
  Flush();
  Close();
  path_ = std::move(path);
  openTried_ = lockReported_ = writeReported_ = false;
  status_ = DependencyStatus::UnavailableOther;
  error_.clear();
}

void AnalyticsService::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  checks_.push_back({engine_.frameCount(), std::move(done)});
}

void AnalyticsService::LogEvent(std::string name) {
  Push(std::move(name), {});
}
void AnalyticsService::LogEvent(std::string name, std::string p, long long v) {
  Push(std::move(name), {AnalyticsParameter(std::move(p), v)});
}
void AnalyticsService::LogEvent(std::string name, std::string p, double v) {
  Push(std::move(name), {AnalyticsParameter(std::move(p), v)});
}
void AnalyticsService::LogEvent(std::string name, std::string p, std::string v) {
  Push(std::move(name), {AnalyticsParameter(std::move(p), std::move(v))});
}
void AnalyticsService::LogEvent(std::string name, std::vector<AnalyticsParameter> params) {
  Push(std::move(name), std::move(params));
}

void AnalyticsService::Push(std::string name, std::vector<AnalyticsParameter> params) {
  // Once the store is known to be unusable, events go nowhere; before that they wait for it.
  if (!collecting_ || (openTried_ && !db_)) {
    ++dropped_;
    return;
  }
  if (buffer_.size() - written_ >= kMaxBuffered) {
    if (dropped_++ == 0) Log::Warning("analytics: too many events waiting to be written; dropping");
    return;
  }
  buffer_.push_back({Now(), std::move(name), std::move(params)});
}

void AnalyticsService::ResetAnalyticsData() {
  buffer_.clear();
  written_ = 0;
  if (db_) {
    if (Exec(db_, "DELETE FROM events") != SQLITE_OK)
      Log::Errorf("analytics: reset failed: {}", sqlite3_errmsg(db_));
  }
  session_ = NewSession();
}

int AnalyticsService::OpenAt(int waitMs, std::string* why) {
  int rc =
      sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, waitMs);
    // No syncing: a write-ahead log's checkpoints and fsyncs cost a frame tens of milliseconds.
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
    return rc;
  }
  // Frames do not wait on locks: a reader such as wakehouse-cli makes a write wait for the next
  // frame.
  sqlite3_busy_timeout(db_, 0);
  return SQLITE_OK;
}

bool AnalyticsService::SetAside() {
  std::string aside = sqlite_store::SetAside(path_);
  if (aside.empty()) return false;
  Log::Errorf("analytics: {} was damaged; moved it to {} and started a new store", path_, aside);
  return true;
}

void AnalyticsService::GiveUp(const std::string& why) {
  Close();
  openTried_ = true;
  error_ = fmt::format("cannot use {}: {}", path_, why);
  status_ = DependencyStatus::UnavailableOther;
  dropped_ += static_cast<long long>(buffer_.size() - written_);
  buffer_.clear();
  written_ = 0;
  Log::Errorf("analytics: {}; events will not be stored", error_);
}

bool AnalyticsService::EnsureOpen(int waitMs) {
  if (db_ || openTried_) return db_ != nullptr;
  std::string why;
  int rc = OpenAt(lockReported_ ? 0 : waitMs, &why);
  if (IsLocked(rc)) {
    // Another program holds the store: events wait, and opening is tried again next frame.
    if (!lockReported_)
      Log::Warningf("analytics: {} is locked by another program; events wait until it is free",
                    path_);
    lockReported_ = true;
    status_ = DependencyStatus::Available;
    return false;
  }
  openTried_ = true;
  std::error_code ec;
  bool isFile = path_ != ":memory:" && std::filesystem::is_regular_file(path_, ec);
  if (IsDamage(rc) && isFile && SetAside()) rc = OpenAt(waitMs, &why);
  if (rc != SQLITE_OK) {
    GiveUp(why);
    return false;
  }
  if (lockReported_) Log::Infof("analytics: {} is free again", path_);
  lockReported_ = false;
  status_ = DependencyStatus::Available;
  return true;
}

void AnalyticsService::Close() {
  if (insert_) sqlite3_finalize(insert_);
  insert_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

// A failed statement of a write: the events stay buffered unless the store cannot take them.
void AnalyticsService::WriteFailed(int rc) {
  std::string why = sqlite3_errmsg(db_);
  Exec(db_, "ROLLBACK");
  if (IsLocked(rc)) return;  // a reader such as wakehouse-cli: the next frame writes them
  if (IsDamage(rc)) {
    Close();
    std::string reopen;
    if (SetAside() && OpenAt(lockWaitMs, &reopen) == SQLITE_OK) return;
    GiveUp(reopen.empty() ? why : reopen);
  } else if (IsReadOnly(rc)) {
    GiveUp(why);
  } else if (!writeReported_) {
    writeReported_ = true;
    Log::Errorf("analytics: cannot write {}: {}; will retry", path_, why);
  }
}

void AnalyticsService::Write(bool budgeted) {
  if (written_ >= buffer_.size() || !EnsureOpen(lockWaitMs)) return;
  auto start = std::chrono::steady_clock::now();
  if (int rc = Exec(db_, "BEGIN"); rc != SQLITE_OK) return WriteFailed(rc);
  size_t i = written_;
  for (; i < buffer_.size(); ++i) {
    const Event& ev = buffer_[i];
    sqlite3_bind_double(insert_, 1, ev.time);
    sqlite3_bind_text(insert_, 2, session_.data(), static_cast<int>(session_.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert_, 3, ev.name.data(), static_cast<int>(ev.name.size()), SQLITE_STATIC);
    std::string params;
    if (ev.params.empty()) {
      sqlite3_bind_null(insert_, 4);
    } else {
      params = ParamsJson(ev.params);
      sqlite3_bind_text(insert_, 4, params.data(), static_cast<int>(params.size()), SQLITE_STATIC);
    }
    int rc = sqlite3_step(insert_);
    sqlite3_reset(insert_);
    if (rc != SQLITE_DONE) return WriteFailed(rc);
    if (budgeted && (i - written_) % 16 == 15 &&
        std::chrono::steady_clock::now() - start > frameBudget) {
      ++i;
      break;
    }
  }
  if (int rc = Exec(db_, "COMMIT"); rc != SQLITE_OK) return WriteFailed(rc);
  if (writeReported_) Log::Infof("analytics: {} is written again", path_);
  writeReported_ = false;
  written_ = i;
  if (written_ == buffer_.size()) {
    buffer_.clear();
    written_ = 0;
  }
}

void AnalyticsService::Flush() {
  if (written_ >= buffer_.size()) return;
  // Unlike a frame, this waits for another program's lock.
  lockReported_ = false;
  if (!EnsureOpen(lockWaitMs)) return;
  sqlite3_busy_timeout(db_, lockWaitMs);
  Write(false);
  if (db_) sqlite3_busy_timeout(db_, 0);
}

void AnalyticsService::OnEndOfFrame() {
  if (written_ < buffer_.size() || !checks_.empty()) Write(true);
  if (checks_.empty()) return;
  // Checks complete in a frame after the one that asked, once the store has been tried.
  std::vector<Check> due;
  std::erase_if(checks_, [&](Check& c) {
    if (c.frame >= engine_.frameCount()) return false;
    due.push_back(std::move(c));
    return true;
  });
  for (auto& c : due) {
    EnsureOpen(lockWaitMs);
    DependencyStatus s = status_;
    if (c.done) engine_.Guard("analytics dependency check", [&] { c.done(s); });
  }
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
