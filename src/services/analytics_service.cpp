#include "services/analytics_service.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>

#include "platform/core/log.h"

namespace wh {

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

bool Exec(sqlite3* db, const char* sql, std::string* why) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    if (why) *why = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    return false;
  }
  return true;
}

std::string ParamsJson(const std::vector<AnalyticsParameter>& params) {
  nlohmann::json o = nlohmann::json::object();
  for (auto& p : params) std::visit([&](auto& v) { o[p.name] = v; }, p.value);
  return o.dump();
}

std::string FormatTime(double t) {
  std::time_t secs = static_cast<std::time_t>(t);
  int ms = static_cast<int>((t - static_cast<double>(secs)) * 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", buf, ms);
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
  openTried_ = false;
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
    std::string why;
    if (!Exec(db_, "DELETE FROM events", &why)) Log::Errorf("analytics: reset failed: {}", why);
  }
  session_ = NewSession();
}

bool AnalyticsService::OpenAt(const std::string& path, std::string* why) {
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    *why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  // No waiting on locks (a reader such as wakehouse-cli makes a write wait for the next frame)
  // and no syncing: a write-ahead log's checkpoints and fsyncs cost a frame tens of
  // milliseconds. An operating-system crash may damage the file; it is then set aside.
  sqlite3_busy_timeout(db_, 0);
  bool ok = Exec(db_, "PRAGMA journal_mode=TRUNCATE", why) &&
            Exec(db_, "PRAGMA synchronous=OFF", why) && Exec(db_, kSchema, why);
  if (ok) {
    const char* sql = "INSERT INTO events (time, session, name, parameters) VALUES (?, ?, ?, ?)";
    if (sqlite3_prepare_v2(db_, sql, -1, &insert_, nullptr) != SQLITE_OK) {
      *why = sqlite3_errmsg(db_);
      ok = false;
    }
  }
  if (!ok) Close();
  return ok;
}

bool AnalyticsService::EnsureOpen() {
  if (db_ || openTried_) return db_ != nullptr;
  openTried_ = true;
  std::string why;
  if (!OpenAt(path_, &why)) {
    // A file that is there but is no database is set aside and a new store started; a folder
    // that cannot be written leaves the service unavailable.
    std::error_code ec;
    bool damaged = path_ != ":memory:" && std::filesystem::is_regular_file(path_, ec) &&
                   std::filesystem::file_size(path_, ec) > 0 &&
                   (why.find("not a database") != std::string::npos ||
                    why.find("malformed") != std::string::npos);
    if (damaged) {
      std::string aside = path_ + ".corrupt-" + std::to_string(std::time(nullptr));
      std::filesystem::rename(path_, aside, ec);
      std::filesystem::remove(path_ + "-journal", ec);
      if (!ec && OpenAt(path_, &why)) {
        Log::Errorf("analytics: {} was damaged; moved it to {} and started a new store", path_,
                    aside);
        status_ = DependencyStatus::Available;
        return true;
      }
    }
    error_ = fmt::format("cannot open {}: {}", path_, why);
    status_ = DependencyStatus::UnavailableOther;
    dropped_ += static_cast<long long>(buffer_.size() - written_);
    buffer_.clear();
    written_ = 0;
    Log::Errorf("analytics: {}; events will not be stored", error_);
    return false;
  }
  status_ = DependencyStatus::Available;
  return true;
}

void AnalyticsService::Close() {
  if (insert_) sqlite3_finalize(insert_);
  insert_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void AnalyticsService::Write(bool budgeted) {
  if (written_ >= buffer_.size() || !EnsureOpen()) return;
  auto start = std::chrono::steady_clock::now();
  std::string why;
  if (!Exec(db_, "BEGIN", &why)) {
    Log::Errorf("analytics: cannot write {}: {}", path_, why);
    return;
  }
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
    if (rc != SQLITE_DONE) {
      if (rc != SQLITE_BUSY)
        Log::Errorf("analytics: cannot write {}: {}", path_, sqlite3_errmsg(db_));
      Exec(db_, "ROLLBACK", nullptr);
      return;  // kept for the next frame
    }
    if (budgeted && (i - written_) % 64 == 63 &&
        std::chrono::steady_clock::now() - start > frameBudget) {
      ++i;
      break;
    }
  }
  if (int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
    if (rc != SQLITE_BUSY)
      Log::Errorf("analytics: cannot write {}: {}", path_, sqlite3_errmsg(db_));
    Exec(db_, "ROLLBACK", nullptr);
    return;  // kept for the next frame
  }
  written_ = i;
  if (written_ == buffer_.size()) {
    buffer_.clear();
    written_ = 0;
  }
}

void AnalyticsService::Flush() {
  if (written_ < buffer_.size()) Write(false);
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
    EnsureOpen();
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
      return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    out << FormatTime(sqlite3_column_double(st, 0)) << "  " << text(1) << "  " << text(2);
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
