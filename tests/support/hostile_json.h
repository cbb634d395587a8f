#pragma once
// JSON texts that once crashed, blocked or starved the game, for every reader of JSON to refuse
// with its own error naming the file and line.
#include <sys/stat.h>

#include <string>
#include <vector>

namespace wh::test {

struct HostileJson {
  const char* name;
  std::string text;
  int line;             // where the fault is
  const char* message;  // part of the error
};

inline std::string Nested(int depth, const char* open, const char* close) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

inline std::vector<HostileJson> HostileJsonTexts() {
  return {
      {"NumberBeyondDouble", "{\n\n  \"x\": 1e400 }", 3, "number overflow"},
      {"NegativeNumberBeyondDouble", "{ \"x\": [ 1,\n -1e400 ] }", 2, "number overflow"},
      {"ListsNestedTenThousandDeep", "\n" + Nested(10000, "[", "]"), 2, "nest deeper than 64"},
      {"ObjectsNestedPastTheLimit", Nested(65, "{\"a\":", "}"), 1, "nest deeper than 64"},
      {"BrokenText", "{\n \"x\": [1, 2,, 3] }", 2, "invalid JSON"},
  };
}

// A FIFO with no writer: opening it for reading the ordinary way waits forever.
inline std::string MakeFifo(const std::string& dir, const std::string& name) {
  std::string p = dir + "/" + name;
  ::mkfifo(p.c_str(), 0600);
  return p;
}

}  // namespace wh::test
