#include "platform/core/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace wh {

namespace fs = std::filesystem;

bool EnsureDir(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  return fs::is_directory(dir, ec);
}

std::string ResolveDataDir(const std::string& flag) {
  std::string dir = flag;
  if (dir.empty())
    if (const char* e = std::getenv("WAKEHOUSE_DATA_DIR"); e && *e) dir = e;
  if (dir.empty())
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) dir = std::string(x) + "/wakehouse";
  if (dir.empty())
    if (const char* h = std::getenv("HOME"); h && *h)
      dir = std::string(h) + "/.local/share/wakehouse";
  if (dir.empty()) dir = "wakehouse-data";
  return EnsureDir(dir) ? dir : std::string();
}

std::string DefaultAssetsDir() {
  if (const char* e = std::getenv("WAKEHOUSE_ASSETS"); e && *e) return e;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // An installed layout: bin/wakehouse beside share/wakehouse/assets.
    fs::path installed = exe.parent_path().parent_path() / "share/wakehouse/assets";
    if (fs::is_directory(installed, ec)) return installed.string();
  }
  return std::string(WH_SOURCE_DIR) + "/assets";
}

std::string ReadFile(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (ok) *ok = false;
    return {};
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (ok) *ok = true;
  return ss.str();
}

}  // namespace wh
