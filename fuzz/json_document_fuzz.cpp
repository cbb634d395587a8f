// The JSON reader every scene, prefab, settings file and server reply goes through.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_target.h"
#include "platform/core/scene.h"

WH_FUZZ_TARGET(json_document) {
  std::string text(reinterpret_cast<const char*>(data), size);
  wh::LoadError err;
  auto doc = wh::JsonDocument::Parse(text, "fuzz.json", &err);
  if (doc) (void)doc->LineOf("/objects/0/name");
  return 0;
}
