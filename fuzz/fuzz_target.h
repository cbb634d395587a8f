#pragma once
// The reader fuzz targets are linked into one executable, each registered under its name (that
// of its file fuzz/NAME_fuzz.cpp):
//   WH_FUZZ_TARGET(bindings) { ... data, size ... return 0; }
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace wh::fuzz {

using Target = int (*)(const uint8_t* data, size_t size);

inline std::map<std::string, Target>& Targets() {
  static std::map<std::string, Target> targets;
  return targets;
}

struct Registration {
  Registration(const char* name, Target target) { Targets().emplace(name, target); }
};

}  // namespace wh::fuzz

#define WH_FUZZ_TARGET(name)                                                   \
  static int FuzzOneInput(const uint8_t* data, size_t size);                   \
  static const ::wh::fuzz::Registration fuzzRegistration(#name, FuzzOneInput); \
  static int FuzzOneInput(const uint8_t* data, size_t size)
