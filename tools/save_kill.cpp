// Kill runs of save.xml: the child writes numbered documents in a loop with the game's atomic
// write and reports each one written. After a kill save.xml must be a whole document of the
// writer's: the last one reported, or the one being written when the kill came.
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "save/save_file.h"
#include "save/save_text.h"
#include "store_kill.h"

namespace wh::kill {
namespace {

// Document number n: its days are n, and its size varies with n so that writes of different
// lengths are cut.
std::string Doc(long n) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("gen");
  for (long i = 0; i < 20 + n % 400; ++i) {
    pugi::xml_node el = root.append_child("instance");
    el.append_attribute("id") = save_text::Int(static_cast<int>(i)).c_str();
    el.append_attribute("x") = save_text::Float(static_cast<float>(n) * 0.37f + i).c_str();
    el.append_attribute("y") = save_text::Float(1.0f / static_cast<float>(i + 1)).c_str();
    el.append_attribute("z") = save_text::Float(-static_cast<float>(i) * 1e-3f).c_str();
  }
  root.append_child("lifes").text().set(save_text::Int(static_cast<int>(n)).c_str());
  return save_text::Document(doc);
}

// The number of the whole document at `path`; -1 when there is no file, -2 when it is not one
// of the writer's documents.
long WholeDocument(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return -1;
  SaveFile file;
  SaveFile::Read(path, file);
  if (file.status != SaveFile::Status::Ok) return -2;
  std::optional<int> n = save_text::ParseInt(file.root().child("lifes").text().get());
  if (!n || *n < 0) return -2;
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str() == Doc(*n) ? *n : -2;
}

class SaveKill : public Target {
 public:
  const char* name() const override { return "save"; }
  std::string file() const override { return "save.xml"; }
  void Reset() override { last_ = -1; }
  // A save is a whole file flushed to disk, far longer than a store's frame: a few are enough to
  // land kills in every part of one.
  uint64_t maxReports() const override { return 3; }
  void Child(const std::string& dir, long, uint64_t,
             const std::function<void(long)>& committed) override {
    const std::string path = dir + "/" + file();
    if (WholeDocument(path) != last_) return;
    committed(0);
    for (long i = 1;; ++i) {
      std::string error = SaveFile::WriteAtomic(path, Doc(last_ + i));
      if (!error.empty()) {
        std::fprintf(stderr, "save kill: write %ld failed: %s\n", last_ + i, error.c_str());
        return;
      }
      committed(i);
    }
  }
  Verdict Inspect(const std::string& dir, long, uint64_t, long reported) override {
    Verdict v;
    const long n = WholeDocument(dir + "/" + file());
    // Document last_ + i is the i-th of this child's.
    const long want = last_ + std::max(reported, 0L);
    if (n == -2) {
      v.intact = false;
      v.why = fmt::format("save.xml is not a whole document (document {} was reported)", want);
      v.lost = std::max(reported, 0L);
      return v;
    }
    if (n > want + 1) {
      v.intact = false;
      v.why = fmt::format("save.xml holds document {}, beyond the {} written", n, want + 1);
    } else if (n < want) {
      v.lost = want - n;
      v.why = fmt::format("save.xml holds document {}, {} was reported written", n, want);
    }
    if (n >= 0) last_ = n;
    return v;
  }

 private:
  long last_ = -1;  // the document the file held at the last check; -1: no file yet
};

}  // namespace

std::unique_ptr<Target> SaveTarget() {
  return std::make_unique<SaveKill>();
}

}  // namespace wh::kill
