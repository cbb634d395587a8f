/*
 * Loads a save into memory and replaces it on disk. Read checks type and size, takes in the bytes,
 * notes where each line starts and parses the XML; LineOf uses those starts to turn a node's byte
 * offset into a line, which Describe puts before the message. WriteAtomic depends on its order:
 * write beside the target, flush, close, then rename.
 */
#include "save/save_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/core/sqlite_store.h"

namespace wh {

namespace {

std::string SystemError(const char* what) {
  return fmt::format("{}: {}", what, std::strerror(errno));
}

// write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
// what is done. A return of zero counts as failure, which keeps it from spinning.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void SaveFile::Read(const std::string& path, SaveFile& out) {
  out.path = path;
  out.doc.reset();
  out.problems.clear();
  out.lineStarts_.assign(1, 0);
  out.damaged = false;
  auto fail = [&](bool isDamage, int line, std::string what) {
    out.status = Status::Unreadable;
    out.damaged = isDamage;
    // The reason goes to the front because Load reports problems.front().
    out.problems.insert(out.problems.begin(), {line, std::move(what)});
    out.doc.reset();
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      out.status = Status::Missing;
      return;
    }
    return fail(false, 0, SystemError("cannot look at the file"));
  }
  if (!S_ISREG(st.st_mode)) return fail(false, 0, "not a regular file");
  if (static_cast<uintmax_t>(st.st_size) > kMaxBytes)
    return fail(true, 0, fmt::format("{} bytes, over the limit of {}", st.st_size, kMaxBytes));

  // O_NONBLOCK keeps the open from hanging should a pipe have taken the file's place since the
  // stat.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(false, 0, SystemError("cannot open the file"));
  // The extra byte detects growth: a file of 100 bytes gets a buffer of 101, and filling it means
  // the file is longer than stat said. A shorter read is trimmed to what came and parsed.
  std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::string why = SystemError("cannot read the file");
      ::close(fd);
      return fail(false, 0, why);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got > static_cast<size_t>(st.st_size))
    return fail(false, 0, "the file grew while it was read");
  text.resize(got);
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') out.lineStarts_.push_back(i + 1);

  pugi::xml_parse_result r =
      out.doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r) {
    auto offset = static_cast<size_t>(std::max<ptrdiff_t>(r.offset, 0));
    int line =
        static_cast<int>(std::upper_bound(out.lineStarts_.begin(), out.lineStarts_.end(), offset) -
                         out.lineStarts_.begin());
    return fail(true, line, fmt::format("not an XML document: {}", r.description()));
  }
  if (!out.doc.child("gen")) return fail(true, 1, "no \"gen\" element");
  out.status = Status::Ok;
}

int SaveFile::LineOf(const pugi::xml_node& node) const {
  ptrdiff_t off = node.offset_debug();
  // A null node has no offset and gives 0, which Describe prints without a line.
  if (off < 0) return 0;
  return static_cast<int>(
      std::upper_bound(lineStarts_.begin(), lineStarts_.end(), static_cast<size_t>(off)) -
      lineStarts_.begin());
}

std::string SaveFile::Describe(const SaveProblem& p) const {
  return p.line > 0 ? fmt::format("{}:{}: {}", path, p.line, p.what)
                    : fmt::format("{}: {}", path, p.what);
}

std::string SaveFile::WriteAtomic(const std::string& path, const std::string& text) {
  namespace fs = std::filesystem;
  fs::path target(path);
  std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
  // Temporary files of writes cut short by a crash or a kill: the game is the only writer.
  std::error_code ec;
  std::string stale = target.filename().string() + ".tmp-";
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(stale, 0) == 0) fs::remove(it->path(), ec);
  std::string tmpl = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return SystemError("cannot create a file in the folder");
  auto fail = [&](const char* what) {
    // The message is built first, since close and unlink may overwrite errno.
    std::string why = SystemError(what);
    if (fd >= 0) ::close(fd);
    ::unlink(tmpl.c_str());
    return why;
  };
  // mkstemp creates the file readable by its owner only.
  if (::fchmod(fd, 0644) != 0) return fail("cannot set the file's mode");
  if (!WriteAll(fd, text)) return fail("cannot write");
  // Flushed before the rename; otherwise a power cut could leave the new name on incomplete
  // content.
  if (::fsync(fd) != 0) return fail("cannot flush to disk");
  if (::close(fd) != 0) {
    // The descriptor may already be released after a failed close, so fail must not close it
    // again.
    fd = -1;
    return fail("cannot close");
  }
  fd = -1;
  if (::rename(tmpl.c_str(), path.c_str()) != 0) return fail("cannot replace the file");
  // The rename itself is on disk only once the folder is.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failure from here on is not reported: the new file already has its name.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

std::string SaveFile::SetAside(const std::string& path) {
  return sqlite_store::SetAside(path);
}

}  // namespace wh
