#include "app/validate.h"

#include <cstdio>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace wh {

int ValidateScenes(const std::vector<std::string>& files) {
  if (files.empty()) {
    std::fputs("wakehouse-cli validate-scene: name at least one file\n", stderr);
    return 2;
  }
  Log::SetStderr(false);
  int broken = 0;
  for (const std::string& f : files) {
    // A fresh engine per file, so one file's objects cannot satisfy another's references.
    Engine engine;
    LoadError err;
    auto doc = JsonDocument::Load(f, &err);
    bool ok = doc && engine.scenes().Instantiate(*doc, &err);
    if (ok) {
      std::printf("ok: %s (%d objects)\n", f.c_str(), engine.objectCount());
    } else {
      std::fprintf(stderr, "error: %s\n", err.ToString().c_str());
      ++broken;
    }
  }
  return broken ? 1 : 0;
}

}  // namespace wh
