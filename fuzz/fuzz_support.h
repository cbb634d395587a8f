#pragma once
// What the reader fuzz targets share: a quiet log, a scratch folder per process and an engine
// made the way the game makes one.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace wh::fuzz {

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A folder of this process, in memory where the system has one (the stores flush to disk at
// every commit, and a disk's flushes would be most of the time spent), removed at exit (kept
// alive past static destruction, when the exit handler runs).
inline const std::string& Scratch() {
  static const std::string* dir = [] {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    auto* d = new std::string((base / ("wh-fuzz-" + std::to_string(getpid()))).string());
    fs::create_directories(*d);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Scratch(), ec);
    });
    Log::SetStderr(false);
    return d;
  }();
  return *dir;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Assets of the repository, or a copy of them with room for the fuzzed file.
inline std::string RepoAssets() {
  return DefaultAssetsDir();
}
inline std::string ScratchAssets() {
  static const std::string dir = [] {
    namespace fs = std::filesystem;
    std::string d = Scratch() + "/assets";
    fs::copy(RepoAssets(), d, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return d;
  }();
  return dir;
}

inline std::unique_ptr<Engine> MakeEngine(const std::string& assets, const std::string& data = {}) {
  Scratch();
  EngineOptions o;
  o.assetsDir = assets;
  o.dataDir = data;
  return std::make_unique<Engine>(o);
}

}  // namespace wh::fuzz
