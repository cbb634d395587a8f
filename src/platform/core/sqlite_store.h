#pragma once
// What the SQLite stores of the data folder (preferences, analytics) share: which failures mean
// a damaged file, and how such a file is set aside.
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace wh::sqlite_store {

// Only these mean the file itself is broken: a lock or a read-only file is no damage.
inline bool IsDamage(int rc) {
  return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}
inline bool IsLocked(int rc) {
  return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}
inline bool IsReadOnly(int rc) {
  return (rc & 0xff) == SQLITE_READONLY;
}

// Moves a damaged file to <path>.corrupt-<time>, never over an earlier one, with its journal or
// write-ahead log (which belong to it); the log's index is rebuilt from the log. Returns the new
// name, empty when the file could not be moved.
inline std::string SetAside(const std::string& path) {
  std::string stamp = path + ".corrupt-" + std::to_string(std::time(nullptr));
  std::string aside = stamp;
  std::error_code ec;
  for (int n = 1; std::filesystem::exists(aside, ec); ++n) aside = stamp + "." + std::to_string(n);
  if (std::rename(path.c_str(), aside.c_str()) != 0) return "";
  for (const char* side : {"-wal", "-journal"})
    if (std::filesystem::exists(path + side, ec))
      std::rename((path + side).c_str(), (aside + side).c_str());
  std::remove((path + "-shm").c_str());
  return aside;
}

}  // namespace wh::sqlite_store
