#pragma once
// The save file on disk: read with a size cap and every fault named with its line, written so
// that a crash, a kill or a full disk leaves the old file or the new one and never a part.
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "save/saved_instance.h"

namespace wh {

class SaveFile {
 public:
  // Far above any real save (500 objects make about 60 kB).
  static constexpr size_t kMaxBytes = size_t(4) << 20;

  enum class Status { Ok, Missing, Unreadable };
  Status status = Status::Missing;
  // Unreadable because of its content (not XML, no "gen", too big): the file may be set aside.
  // A directory or a device in its place is left alone.
  bool damaged = false;
  std::string path;
  pugi::xml_document doc;
  std::vector<SaveProblem> problems;  // for Unreadable, the reason is the first

  // Reads and parses `path`; never throws.
  static void Read(const std::string& path, SaveFile& out);
  pugi::xml_node root() const { return doc.child("gen"); }
  int LineOf(const pugi::xml_node& node) const;
  // "<path>:<line>: <what>" (no line when it is 0).
  std::string Describe(const SaveProblem& p) const;

  // Writes `text` to a temporary file beside `path`, flushes it to disk and renames it over
  // `path`. Returns the reason on failure, empty on success; the old file is then untouched.
  static std::string WriteAtomic(const std::string& path, const std::string& text);
  // Moves a damaged file to <path>.corrupt-<time>; returns the new name or empty.
  static std::string SetAside(const std::string& path);

 private:
  std::vector<size_t> lineStarts_;
};

}  // namespace wh
