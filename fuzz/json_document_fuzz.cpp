// The JSON reader every scene, prefab, settings file and server reply goes through.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  wh::LoadError err;
  auto doc = wh::JsonDocument::Parse(text, "fuzz.json", &err);
  if (doc) (void)doc->LineOf("/objects/0/name");
  return 0;
}
