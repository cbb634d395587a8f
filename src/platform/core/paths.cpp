/*
 * Finds the data and asset folders and reads and writes whole files. Folder lookups take the first
 * source that is set, from explicit settings down to a built-in default. Reading checks type and
 * size before and after opening and stops at a byte cap. Writing goes through a temporary file
 * that takes the target's name only once its contents are synced.
 */
#include "platform/core/paths.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace wh {

namespace fs = std::filesystem;

bool EnsureDir(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The answer comes from looking at the path, as create_directories also returns false when the
  // folder was already there.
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
  // Only the chosen folder is tried. If it cannot be made the result is empty, and the next source
  // is not used instead.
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
  // The fallback is returned without checking that it exists.
  return std::string(WH_SOURCE_DIR) + "/assets";
}

std::optional<std::string> ReadFile(const std::string& path, size_t maxBytes, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<std::string> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // Look before opening (opening a FIFO waits for a writer, some devices act on open), and look
  // again at what was opened, in case the path changed in between.
  auto check = [&](const struct stat& st) -> std::optional<std::string> {
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (static_cast<uint64_t>(st.st_size) > maxBytes)
      return fmt::format("{} bytes, larger than the limit of {}", st.st_size, maxBytes);
    return std::nullopt;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(std::strerror(errno));
  if (auto why = check(st)) return fail(*why);
  // O_NONBLOCK keeps the open from waiting if the path has become a FIFO since the check, and
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return fail(std::strerror(errno));
  std::string bytes;
  std::optional<std::string> why;
  if (::fstat(fd, &st) != 0)
    why = std::strerror(errno);
  else
    why = check(st);
  if (!why) {
    // Read at most one byte past the cap, so a file that grows meanwhile is caught, not read.
    bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    while (got <= maxBytes) {
      // A file reported as 100 bytes gets a buffer of 101, so the read that returns 0 normally
      // ends the loop with no resize. If it has grown, the buffer doubles to 202 and so on, up to
      // one byte past the cap. This also reads files that report a size of 0 but have contents.
      if (got == bytes.size()) bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    if (!why && got > maxBytes) why = fmt::format("larger than the limit of {} bytes", maxBytes);
    bytes.resize(got);
  }
  ::close(fd);
  if (why) return fail(*why);
  return bytes;
}

std::string ReadFile(const std::string& path, bool* ok) {
  auto bytes = ReadFile(path, kMaxFileBytes, nullptr);
  // A failed read and an empty file both return an empty string; only ok tells them apart.
  if (ok) *ok = bytes.has_value();
  return bytes ? std::move(*bytes) : std::string();
}

bool WriteFileAtomic(const std::string& path, const std::string& text, std::string* error) {
  // The temporary file sits in the target's own folder because rename cannot cross file systems.
  std::string tmp = path + ".tmp";
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + " " + tmp + ": " + std::strerror(errno);
    return false;
  };
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot create");
  // write may take only part of the text, so the loop continues from what was done. An empty text
  // skips it and leaves an empty file.
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // close and unlink may change errno, so the cause is saved and put back for fail to report.
      // A write of 0 bytes sets no errno and is reported as EIO.
      int we = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(tmp.c_str());
      errno = we;
      return fail("cannot write");
    }
    done += static_cast<size_t>(n);
  }
  bool synced = ::fsync(fd) == 0;
  int e = errno;
  // The descriptor is closed whether or not the sync worked, and an earlier sync error is kept
  // over a close error.
  if (::close(fd) != 0 && synced) {
    synced = false;
    e = errno;
  }
  if (!synced) {
    ::unlink(tmp.c_str());
    errno = e;
    return fail("cannot sync");
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    if (error) *error = "cannot replace " + path + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename itself is kept once the folder is synced.
  std::string dir = fs::path(path).parent_path().string();
  // The new file is already in place, so a failure here does not change the result.
  if (int d = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  return true;
}

}  // namespace wh
