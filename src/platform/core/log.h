#pragma once
// The engine log: info, warning and error lines stamped with frame number and time, sent to
// stderr, a file in the data folder and, for tests, memory.
#include <fmt/format.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace wh {

enum class LogLevel { Info, Warning, Error };
const char* LevelName(LogLevel l);

struct LogLine {
  LogLevel level;
  long frame;
  double time;
  std::string text;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(const LogLine& line) = 0;
};

// Keeps every line; tests read it.
class MemorySink : public LogSink {
 public:
  void Write(const LogLine& line) override { lines.push_back(line); }
  bool Contains(std::string_view text) const;
  int Count(std::string_view text) const;
  int CountLevel(LogLevel level) const;
  std::vector<LogLine> lines;
};

class Log {
 public:
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  // Formatted into a buffer kept per thread: a line logged during play allocates nothing.
  template <class... A>
  static void Infof(fmt::format_string<A...> f, A&&... a) {
    Writef(LogLevel::Info, f, std::forward<A>(a)...);
  }
  template <class... A>
  static void Warningf(fmt::format_string<A...> f, A&&... a) {
    Writef(LogLevel::Warning, f, std::forward<A>(a)...);
  }
  template <class... A>
  static void Errorf(fmt::format_string<A...> f, A&&... a) {
    Writef(LogLevel::Error, f, std::forward<A>(a)...);
  }
  template <class... A>
  static void Writef(LogLevel level, fmt::format_string<A...> f, A&&... a) {
    thread_local fmt::memory_buffer buf;
    buf.clear();
    fmt::format_to(std::back_inserter(buf), f, std::forward<A>(a)...);
    Write(level, {buf.data(), buf.size()});
  }
  static void Write(LogLevel level, std::string_view text);

  static void AddSink(std::shared_ptr<LogSink> sink);
  static void RemoveSink(const std::shared_ptr<LogSink>& sink);
  // Lines to stderr (on by default), as JSON lines when json is set.
  static void SetStderr(bool on, bool json = false);
  // Appends lines to a file; empty path closes it.
  static bool SetFile(const std::string& path);
  // The frame clock that stamps lines; the engine sets it each frame.
  static void SetClock(long frame, double time);
};

}  // namespace wh
