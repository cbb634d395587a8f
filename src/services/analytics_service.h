#pragma once
// The analytics event store. Events are buffered in memory and written to analytics.db in the
// data folder at the end of each frame in one transaction, so logging never blocks or fails the
// caller. A damaged store (at opening or at a later write) is set aside once and a new one
// started; a store locked by another program is waited for and written when free. One that
// cannot be opened or is read-only makes the service unavailable; the game goes on.
#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/engine.h"

struct sqlite3;
struct sqlite3_stmt;

namespace wh {

enum class DependencyStatus { Available, UnavailableDisabled, UnavailableOther };
const char* DependencyStatusName(DependencyStatus s);

struct AnalyticsParameter {
  std::string name;
  std::variant<long long, double, std::string> value;
  AnalyticsParameter(std::string n, long long v) : name(std::move(n)), value(v) {}
  AnalyticsParameter(std::string n, int v) : name(std::move(n)), value(static_cast<long long>(v)) {}
  AnalyticsParameter(std::string n, double v) : name(std::move(n)), value(v) {}
  AnalyticsParameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
  AnalyticsParameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
};

class AnalyticsService : public EngineService {
 public:
  // Standard event and parameter names.
  static constexpr const char* EventLogin = "login";
  static constexpr const char* EventPostScore = "post_score";
  static constexpr const char* EventJoinGroup = "join_group";
  static constexpr const char* EventLevelUp = "level_up";
  static constexpr const char* ParameterScore = "score";
  static constexpr const char* ParameterGroupId = "group_id";
  static constexpr const char* ParameterLevel = "level";
  static constexpr const char* ParameterCharacter = "character";

  explicit AnalyticsService(Engine& e);
  ~AnalyticsService() override;
  // The current engine's service.
  static AnalyticsService& Get();

  // The store file; by default analytics.db in the engine's data folder (in memory without one).
  // Takes effect when the store is next opened.
  void SetStorePath(std::string path);
  const std::string& storePath() const { return path_; }

  // Completes in a later frame, on the main thread: Available once the store is open, else the
  // reason is in lastError().
  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
  DependencyStatus status() const { return status_; }
  const std::string& lastError() const { return error_; }

  void SetAnalyticsCollectionEnabled(bool on) { collecting_ = on; }
  bool collectionEnabled() const { return collecting_; }

  void LogEvent(std::string name);
  void LogEvent(std::string name, std::string parameterName, long long value);
  void LogEvent(std::string name, std::string parameterName, int value) {
    LogEvent(std::move(name), std::move(parameterName), static_cast<long long>(value));
  }
  void LogEvent(std::string name, std::string parameterName, double value);
  void LogEvent(std::string name, std::string parameterName, std::string value);
  void LogEvent(std::string name, std::vector<AnalyticsParameter> parameters);

  // Forgets every stored and buffered event and starts a new session.
  void ResetAnalyticsData();

  const std::string& session() const { return session_; }
  size_t pending() const { return buffer_.size() - written_; }
  long long dropped() const { return dropped_; }
  // Writes everything buffered now, whatever the frame budget (quit, tests, tools).
  void Flush();

  void OnEndOfFrame() override;

  // Writes about this long per frame (the commit comes on top); the rest waits for the next
  // frame. A burst then costs every frame well under half a millisecond.
  std::chrono::microseconds frameBudget{250};
  // How long opening the store, and the writes of Flush, wait for another program's lock.
  int lockWaitMs = 2000;

 private:
  struct Event {
    double time;  // seconds since the Unix epoch
    std::string name;
    std::vector<AnalyticsParameter> params;
  };
  void Push(std::string name, std::vector<AnalyticsParameter> params);
  bool EnsureOpen(int waitMs);
  int OpenAt(int waitMs, std::string* why);  // an SQLite result code
  bool SetAside();
  void GiveUp(const std::string& why);
  void Close();
  void Write(bool budgeted);
  void WriteFailed(int rc);

  Engine& engine_;
  std::string path_;
  bool pathSet_ = false;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  bool openTried_ = false;
  bool lockReported_ = false, writeReported_ = false;
  DependencyStatus status_ = DependencyStatus::UnavailableOther;
  std::string error_;
  bool collecting_ = true;
  std::string session_;
  std::vector<Event> buffer_;
  size_t written_ = 0;  // events of buffer_ already stored
  long long dropped_ = 0;
  struct Check {
    long frame;
    std::function<void(DependencyStatus)> done;
  };
  std::vector<Check> checks_;
};

// Prints the last `last` stored events (all when last <= 0), oldest first. Returns the exit code.
int PrintAnalytics(const std::string& dataDir, int last, std::ostream& out);

}  // namespace wh
