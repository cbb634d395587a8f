#pragma once
// Helpers for tests of the SQLite stores: another program's connection, a damaged page, and a
// run as an unprivileged user.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace wh::test {

// Runs statements on the file through a connection of its own, as another program would.
inline int Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

// The first column of every row, each followed by ';'.
inline std::string QueryText(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    auto* t = sqlite3_column_text(st, 0);
    out += (t ? reinterpret_cast<const char*>(t) : "NULL") + std::string(";");
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// Overwrites the root page of a table or index with garbage (4096-byte pages): the file still
// opens, and fails where that page is used.
inline void DamagePage(const std::string& path, const std::string& name) {
  int page =
      std::stoi(QueryText(path, "SELECT rootpage FROM sqlite_master WHERE name = '" + name + "'"));
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(page - 1) * 4096);
  std::string junk(4096, '\xff');
  f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// Runs `body` in a child process as an unprivileged user, as a player runs the game: root may
// write any file, so a read-only one is only read-only without it. `dir` is handed to that user.
// Failures come back as the child's exit status (and are printed by the child).
inline void AsPlayer(const std::string& dir, const std::function<void()>& body) {
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
  }
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    body();
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace wh::test
