#pragma once
// What the reader fuzz targets share: a quiet log, a scratch folder per process and an engine
// made the way the game makes one.
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_target.h"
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

// An empty data folder in the scratch folder, the same one for every input.
inline std::string FreshDataDir() {
  namespace fs = std::filesystem;
  const std::string dir = Scratch() + "/data";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  return dir;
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

// Rows of an SQLite table from text, as a store of the data folder may hold them: one row a
// line, `columns` fields split by tabs, each bound by its look: NULL, x'hex' (a blob), a whole
// number, a real number, or else text. Rows the table refuses are left out.
inline void BindField(sqlite3_stmt* st, int col, const std::string& s) {
  if (s == "NULL") {
    sqlite3_bind_null(st, col);
    return;
  }
  if (s.size() >= 3 && (s[0] == 'x' || s[0] == 'X') && s[1] == '\'' && s.back() == '\'') {
    std::string blob;
    for (size_t i = 2; i + 2 < s.size(); i += 2)
      blob += static_cast<char>(std::strtol(s.substr(i, 2).c_str(), nullptr, 16));
    sqlite3_bind_blob(st, col, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    return;
  }
  if (!s.empty() && s.find('\0') == std::string::npos) {
    char* end = nullptr;
    errno = 0;
    long long i = std::strtoll(s.c_str(), &end, 10);
    if (*end == '\0' && errno == 0) {
      sqlite3_bind_int64(st, col, i);
      return;
    }
    double d = std::strtod(s.c_str(), &end);
    if (*end == '\0') {
      sqlite3_bind_double(st, col, d);
      return;
    }
  }
  sqlite3_bind_text(st, col, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

inline void WriteRows(const std::string& path, const char* schema, const char* insert, int columns,
                      std::string_view rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return;
  }
  sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, insert, -1, &st, nullptr);
  while (st && !rows.empty()) {
    size_t nl = rows.find('\n');
    std::string_view line = rows.substr(0, nl);
    rows = nl == std::string_view::npos ? std::string_view() : rows.substr(nl + 1);
    for (int i = 0; i < columns; ++i) {
      size_t tab = i + 1 < columns ? line.find('\t') : std::string_view::npos;
      BindField(st, i + 1, std::string(line.substr(0, tab)));
      line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    }
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

inline std::unique_ptr<Engine> MakeEngine(const std::string& assets, const std::string& data = {}) {
  Scratch();
  EngineOptions o;
  o.assetsDir = assets;
  o.dataDir = data;
  return std::make_unique<Engine>(o);
}

}  // namespace wh::fuzz
