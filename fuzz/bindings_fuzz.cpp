// The input bindings file; what parses must write out and read back the same.
#include <cstdio>

#include "fuzz_support.h"
#include "platform/input/bindings.h"

WH_FUZZ_TARGET(bindings) {
  wh::fuzz::Scratch();
  std::string err;
  auto b = wh::Bindings::Parse(wh::fuzz::Text(data, size), "bindings.json", &err);
  if (!b) return 0;
  std::string out = b->ToJson();
  auto again = wh::Bindings::Parse(out, "written.json", &err);
  if (!again || again->ToJson() != out) {
    std::fprintf(stderr, "bindings do not read back: %s\n%s\n", err.c_str(), out.c_str());
    std::abort();
  }
  return 0;
}
