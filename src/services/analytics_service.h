#pragma once
// The analytics event store. Logging only queues an event; a writer thread of the service stores
// what is queued in analytics.db in the data folder, one transaction per batch, so logging never
// blocks, delays or fails the caller. Flush() waits for the writer; quitting flushes. A damaged
// store (at opening or at a later write) is set aside once and a new one started; a store locked
// by another program is waited for and written when free. One that cannot be opened or is
// read-only makes the service unavailable; the game goes on.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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
  // Writes what is queued to the old one first; the new one is opened at the next write.
  void SetStorePath(std::string path);
  const std::string& storePath() const { return path_; }

  // Completes in a later frame, on the main thread: Available once the store is open, else the
  // reason is in lastError().
  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
  DependencyStatus status() const;
  std::string lastError() const;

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

  // Forgets every stored and queued event and starts a new session.
  void ResetAnalyticsData();

  const std::string& session() const { return session_; }
  // Events logged and not yet committed to the store: queued, or in the writer's hands.
  size_t pending() const;
  long long dropped() const;
  // Waits until the writer has stored everything logged before the call, or has given up on it
  // for now (a lock held longer than lockWaitMs, a write that failed).
  void Flush();

  // Hands the frame's events to the writer.
  void OnEndOfFrame() override;

  // How long the writer waits for another program's lock before it tries again at a later frame.
  std::atomic<int> lockWaitMs{2000};

 private:
  struct Event {
    double time;  // seconds since the Unix epoch
    std::string name;
    // One parameter sits in the event itself, so that logging it allocates nothing.
    std::optional<AnalyticsParameter> one;
    std::vector<AnalyticsParameter> params;
  };
  // What the writer takes from the queue in one pass.
  struct Work {
    bool open = false;    // try the store even if nothing is queued
    bool reset = false;   // forget the stored events first
    bool reopen = false;  // close, and use path
    std::string path;
    uint64_t asked = 0;
  };

  void Push(std::string name, std::optional<AnalyticsParameter> one,
            std::vector<AnalyticsParameter> params);
  // Wakes the writer (starting it the first time); with mu_ held.
  void Kick();
  // Wakes the writer and waits for a pass that began after the call.
  void Wait(bool open, std::unique_lock<std::mutex>& lock);
  void WriterMain();
  void Pass(const Work& w);

  // The writer's own; only its thread touches them while it runs.
  bool EnsureOpen();
  int OpenAt(int waitMs, std::string* why);  // an SQLite result code
  bool SetAside();
  void GiveUp(const std::string& why);
  void Close();
  void Write();
  int WriteBatch();  // an SQLite result code
  bool WriteFailed(int rc);
  void SetStatus(DependencyStatus s, std::string error);

  Engine& engine_;
  // The main thread's.
  std::string path_;
  bool collecting_ = true;
  std::string session_;
  struct Check {
    long frame;
    std::function<void(DependencyStatus)> done;
  };
  std::vector<Check> checks_, dueChecks_;

  // Shared between the main thread and the writer, behind mu_.
  mutable std::mutex mu_;
  std::condition_variable wake_, passDone_;
  std::vector<Event> queue_;
  size_t inHand_ = 0;  // events the writer has taken and not yet committed
  bool kick_ = false, stop_ = false;
  bool openAsked_ = false, resetAsked_ = false, reopenAsked_ = false;
  std::string nextPath_;
  uint64_t sessionVersion_ = 0;
  uint64_t asked_ = 0, answered_ = 0;  // passes asked for by Wait, and the last one done
  bool unusable_ = false;              // the store was given up: events are dropped
  DependencyStatus status_ = DependencyStatus::UnavailableOther;
  std::string error_;
  long long dropped_ = 0;
  std::thread writer_;

  // The writer's.
  std::string writerPath_;
  std::string writerSession_;
  uint64_t writerSessionVersion_ = ~uint64_t{0};
  std::vector<Event> batch_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  bool openTried_ = false;
  bool resetDue_ = false;  // a reset taken and not yet done (the store was locked)
  bool lockReported_ = false, writeReported_ = false;
  std::string params_;
};

// Prints the last `last` stored events (all when last <= 0), oldest first. Returns the exit code.
int PrintAnalytics(const std::string& dataDir, int last, std::ostream& out);

}  // namespace wh
