/*
 * Sets up and tears down each test's scratch folder, log sink and engine.
 */
#include "support/engine_fixture.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

namespace wh::test {

TempDir::TempDir() {
  static std::atomic<int> n{0};
  path_ = (std::filesystem::temp_directory_path() /
           ("wh-test-" + std::to_string(getpid()) + "-" + std::to_string(n++)))
              .string();
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // The error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

EngineTest::EngineTest() {
  Log::SetStderr(false);
  Log::AddSink(log);
  Restart();
}

EngineTest::~EngineTest() {
  // Ends before the sink is removed, so anything logged during its shutdown is still captured.
  engine.reset();
  Log::RemoveSink(log);
  Log::SetStderr(true);
}

void EngineTest::Restart(bool persistentPrefs) {
  // The old engine is destroyed before the new one is built, so two never overlap.
  engine.reset();
  EngineOptions o;
  if (persistentPrefs) o.dataDir = data.path();
  engine = std::make_unique<Engine>(o);
}

}  // namespace wh::test
