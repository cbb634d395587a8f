#pragma once
// A test fixture that owns an engine with a fixed frame time, an in-memory log and a scratch
// data folder, and steps frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace wh::test {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class EngineTest : public ::testing::Test {
 public:
  EngineTest();
  ~EngineTest() override;

  // A new engine (the old one ends); `persistentPrefs` keeps preferences in the data folder.
  void Restart(bool persistentPrefs = false);
  void Frames(int n) { engine->RunFrames(n); }
  // Steps whole frames until `s` seconds of real time have passed.
  void Seconds(float s) { engine->RunFor(s); }
  GameObject* Make(const std::string& name, GameObject* parent = nullptr) {
    return engine->CreateObject(name, parent);
  }
  int Errors() const { return log->CountLevel(LogLevel::Error); }

  TempDir data;
  std::shared_ptr<MemorySink> log = std::make_shared<MemorySink>();
  std::unique_ptr<Engine> engine;
};

}  // namespace wh::test
