// save-kill: kills a process that writes save files in a loop at random moments, and checks
// after every kill that save.xml is a whole document the writer wrote: the last one finished or
// the one being written, never a part of one.
//
//   save-kill DIR KILLS [SEED]   exit 0 when every kill left a whole document, 1 otherwise
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "save/save_file.h"
#include "save/save_text.h"

namespace {

// Document number n: its days are n, and its size varies with n so that writes of different
// lengths are cut.
std::string Doc(int n) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("gen");
  for (int i = 0; i < 20 + n % 400; ++i) {
    pugi::xml_node el = root.append_child("instance");
    el.append_attribute("id") = wh::save_text::Int(i).c_str();
    el.append_attribute("x") = wh::save_text::Float(static_cast<float>(n) * 0.37f + i).c_str();
    el.append_attribute("y") = wh::save_text::Float(1.0f / static_cast<float>(i + 1)).c_str();
    el.append_attribute("z") = wh::save_text::Float(-static_cast<float>(i) * 1e-3f).c_str();
  }
  root.append_child("lifes").text().set(wh::save_text::Int(n).c_str());
  return wh::save_text::Document(doc);
}

[[noreturn]] void WriteForever(const std::string& path, int from, int ready) {
  for (int n = from;; ++n) {
    std::string error = wh::SaveFile::WriteAtomic(path, Doc(n));
    if (!error.empty()) {
      std::fprintf(stderr, "save-kill: write %d failed: %s\n", n, error.c_str());
      _exit(3);
    }
    char c = 1;
    if (n == from && ::write(ready, &c, 1) != 1) _exit(3);
  }
}

// The number of the whole document at `path`, or -1 when it is not one of the writer's.
int WholeDocument(const std::string& path) {
  wh::SaveFile file;
  wh::SaveFile::Read(path, file);
  if (file.status != wh::SaveFile::Status::Ok) return -1;
  std::optional<int> n = wh::save_text::ParseInt(file.root().child("lifes").text().get());
  if (!n) return -1;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::string text;
  char buf[65536];
  for (size_t got; f && (got = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, got);
  if (f) std::fclose(f);
  return text == Doc(*n) ? *n : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: save-kill DIR KILLS [SEED]\n", stderr);
    return 2;
  }
  std::string dir = argv[1];
  int kills = std::atoi(argv[2]);
  unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : std::random_device{}();
  std::filesystem::create_directories(dir);
  std::string path = dir + "/save.xml";
  if (!wh::SaveFile::WriteAtomic(path, Doc(0)).empty()) return 2;
  std::mt19937 rng(seed);
  int last = 0, broken = 0, unchanged = 0, cut = 0;
  for (int k = 0; k < kills; ++k) {
    int ready[2];
    if (::pipe(ready) != 0) return 2;
    pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) {
      ::close(ready[0]);
      WriteForever(path, last + 1, ready[1]);
    }
    ::close(ready[1]);
    // Once the writer has finished its first document, a random number of yields lands the kill
    // anywhere in a later write: in the write itself, the flush, the rename or between them.
    char c;
    bool started = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    for (int spin = std::uniform_int_distribution<int>(0, 4000)(rng); spin > 0; --spin)
      sched_yield();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    int n = WholeDocument(path);
    // A temporary file left behind: the kill cut a write short.
    for (auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().rfind("save.xml.tmp-", 0) == 0) {
        ++cut;
        break;
      }
    if (!started || n < last) {
      std::fprintf(stderr, "save-kill: kill %d left %s (the last whole one was %d)\n", k + 1,
                   n < 0 ? "a broken save.xml" : "an older document", last);
      ++broken;
      if (n < 0) return 1;
      continue;
    }
    unchanged += n == last;
    last = n;
  }
  std::printf(
      "save-kill: %d kills (%d in the middle of a write, %d before a further write), %d "
      "documents written, %d broken; seed %u\n",
      kills, cut, unchanged, last, broken, seed);
  return broken ? 1 : 0;
}
