/*
 * Stamps each log line with the current frame and time and hands it to stderr, an optional file
 * and the registered sinks. One LogState, built on first use and guarded by its mutex, holds the
 * settings, the clock and the reused line buffers. Write does the work under that lock, so lines
 * from several threads come out whole and in one order. The clock is whatever SetClock last
 * stored, 0 until then.
 */
#include "platform/core/log.h"

#include <algorithm>

namespace wh {

namespace {
struct LogState {
  std::mutex mu;
  std::vector<std::shared_ptr<LogSink>> sinks;
  bool toStderr = true;
  bool json = false;
  FILE* file = nullptr;
  long frame = 0;
  double time = 0;
  // Kept from line to line, so that their storage is reused.
  LogLine line{LogLevel::Info, 0, 0, {}};
  fmt::memory_buffer plain;
};
LogState& S() {
  static LogState s;
  return s;
}

std::string JsonEscape(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20)
          out += fmt::format("\\u{:04x}", c);
        else
          out += static_cast<char>(c);
    }
  }
  return out;
}
}  // namespace

const char* LevelName(LogLevel l) {
  switch (l) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

bool MemorySink::Contains(std::string_view text) const {
  return Count(text) > 0;
}
int MemorySink::Count(std::string_view text) const {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) {
    return l.text.find(text) != std::string::npos;
  }));
}
int MemorySink::CountLevel(LogLevel level) const {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const LogLine& l) { return l.level == level; }));
}

void Log::Write(LogLevel level, std::string_view text) {
  auto& s = S();
  std::lock_guard lock(s.mu);
  LogLine& line = s.line;
  line.level = level;
  line.frame = s.frame;
  line.time = s.time;
  line.text.assign(text);
  s.plain.clear();
  fmt::format_to(std::back_inserter(s.plain), "[{:>6} {:9.3f}] {:<7} {}\n", line.frame, line.time,
                 LevelName(level), text);
  if (s.toStderr) {
    if (s.json) {
      std::fputs(fmt::format("{{\"frame\":{},\"time\":{:.4f},\"level\":\"{}\",\"text\":\"{}\"}}\n",
                             line.frame, line.time, LevelName(level), JsonEscape(text))
                     .c_str(),
                 stderr);
    } else {
      std::fwrite(s.plain.data(), 1, s.plain.size(), stderr);
    }
  }
  if (s.file) {
    std::fwrite(s.plain.data(), 1, s.plain.size(), s.file);
    // Flushed at every line, so that the lines before a crash have already left the process.
    std::fflush(s.file);
  }
  // Sinks run with the mutex still held, so a sink must not call Log itself: the mutex is not
  // recursive. The line is reused by the next Write, so a sink that keeps it needs a copy.
  for (auto& sink : s.sinks) sink->Write(line);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
  std::lock_guard lock(S().mu);
  S().sinks.push_back(std::move(sink));
}
void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
  std::lock_guard lock(S().mu);
  std::erase(S().sinks, sink);
}
void Log::SetStderr(bool on, bool json) {
  std::lock_guard lock(S().mu);
  S().toStderr = on;
  S().json = json;
}
bool Log::SetFile(const std::string& path) {
  std::lock_guard lock(S().mu);
  // The old file is closed before the new one is opened. If the open fails, no file is in use and
  // false is returned.
  if (S().file) std::fclose(S().file);
  S().file = nullptr;
  if (path.empty()) return true;
  S().file = std::fopen(path.c_str(), "a");
  return S().file != nullptr;
}
void Log::SetClock(long frame, double time) {
  std::lock_guard lock(S().mu);
  S().frame = frame;
  S().time = time;
}

}  // namespace wh
