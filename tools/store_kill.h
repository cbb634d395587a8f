#pragma once
// Kill runs for the files of the data folder that must survive a kill: the SQLite stores and
// save.xml. A child process writes frames into a store and reports each frame it knows to be
// committed on a pipe; the parent kills it (SIGKILL) after a seeded number of reports plus a short
// seeded spin, so kills land anywhere in a frame, opening and recovery included. After each kill
// the target inspects what was left: a whole file holding every reported frame (for an SQLite
// store, on a copy that passes SQLite's integrity check). The next child goes on from the files as
// the kill left them, so the store's own recovery is what the next check sees.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

struct sqlite3;

namespace wh::kill {

struct Stats {
  long kills = 0;
  long integrityFailures = 0;       // a file that fails the check, cannot be read or was set aside
  long framesLost = 0;              // frames reported committed and not in the file
  long framesCommitted = 0;         // frames reported committed, in all
  std::vector<std::string> faults;  // the first few, said plainly
  bool ok() const { return integrityFailures == 0 && framesLost == 0; }
  // The faults, a line each.
  std::string Faults() const {
    std::string out;
    for (auto& f : faults) out += f + "\n";
    return out;
  }
};

// What the parent found after one kill.
struct Verdict {
  bool intact = true;  // integrity check passed and the contents are a committed state
  long lost = 0;       // reported frames missing
  std::string why;
};

// One store under test.
class Target {
 public:
  virtual ~Target() = default;
  virtual const char* name() const = 0;
  // The store's file in `dir`.
  virtual std::string file() const = 0;
  // A new, empty store is about to be used.
  virtual void Reset() = 0;
  // The parent kills after up to this many reports (and a spin).
  virtual uint64_t maxReports() const { return 12; }
  // Runs in the child: writes frames of `run` from `seed` into the store in `dir` for ever,
  // calling committed(n) after frame n is known to be in the file (n = 0: the store is open and
  // what it read is what the parent expects; a store that read something else returns instead).
  virtual void Child(const std::string& dir, long run, uint64_t seed,
                     const std::function<void(long)>& committed) = 0;
  // Runs in the parent on what the kill left in `dir`: `reported` is the last frame reported
  // (-1: none). Updates what later runs expect.
  virtual Verdict Inspect(const std::string& dir, long run, uint64_t seed, long reported) = 0;
};

// A store on SQLite: a file it set aside is a fault, and the files left are copied (the next
// child recovers the originals) and must pass the integrity check before Check reads them.
class SqliteTarget : public Target {
 public:
  Verdict Inspect(const std::string& dir, long run, uint64_t seed, long reported) final;
  // On the checked copy `db` (open, integrity checked).
  virtual Verdict Check(sqlite3* db, long run, uint64_t seed, long reported) = 0;
};

std::unique_ptr<Target> PreferencesTarget();
std::unique_ptr<Target> AnalyticsTarget();
// save.xml written by the game's atomic write; a frame is one save.
std::unique_ptr<Target> SaveTarget();
// `target` with each report one frame ahead of what it committed: how a store that loses frames
// looks to the checks, which must then count lost frames.
std::unique_ptr<Target> Overstating(std::unique_ptr<Target> target);

// `kills` kills of children writing into a fresh store under `dir`, seeded by `seed`.
Stats Run(Target& target, const std::string& dir, long kills, uint64_t seed);

// A seeded draw in [0, n).
inline uint64_t Draw(std::mt19937_64& rng, uint64_t n) {
  return n ? rng() % n : 0;
}

}  // namespace wh::kill
