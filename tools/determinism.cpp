// determinism: plays the longest headless runs again and again with the same seed, each in a fresh
// data folder, and reports how many end with the same state hash (wakehouse --state-hash).
//   determinism [--runs N] [--jobs N] [--seed N (default: the game's own)] [--wakehouse PATH]
//               [--autoplay [--seconds S]]
// Without --autoplay: the scripted scenarios and the demo. With it: the player bot's playthrough of
// the house (wakehouse --autoplay, her about), whole or its first S seconds of game time.
// Exit code 0 when every run of every case agrees.
#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;

struct Case {
  std::string name;
  std::vector<std::string> args;
};

// The hash line of a finished run's output, empty when there is none.
std::string HashOf(const std::string& file) {
  std::ifstream in(file);
  std::string line, hash;
  while (std::getline(in, line))
    if (line.starts_with("state hash: ")) hash = line.substr(12);
  return hash;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 100, jobs = 4, seed = -1;  // -1: the game's own default seed
  bool autoplay = false;
  double seconds = -1;  // the bot's whole playthrough
  std::string game = (fs::canonical("/proc/self/exe").parent_path().parent_path() / "wakehouse");
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--runs" && more)
      runs = std::strtol(argv[++i], nullptr, 10);
    else if (a == "--jobs" && more)
      jobs = std::max(1L, std::strtol(argv[++i], nullptr, 10));
    else if (a == "--seed" && more)
      seed = std::strtol(argv[++i], nullptr, 10);
    else if (a == "--wakehouse" && more)
      game = argv[++i];
    else if (a == "--autoplay")
      autoplay = true;
    else if (a == "--seconds" && more && autoplay)
      seconds = std::strtod(argv[++i], nullptr);
    else {
      fmt::print(stderr,
                 "usage: determinism [--runs N] [--jobs N] [--seed N] [--wakehouse PATH] "
                 "[--autoplay [--seconds S]]\n");
      return 2;
    }
  }
  const std::string fx = std::string(WH_SOURCE_DIR) + "/tests/fixtures/scenarios/";
  std::vector<Case> cases = {
      {"EnemyHouse death", {"--scene", "EnemyHouse", "--scenario", fx + "enemy_house_death.json"}},
      {"WakeUpLoop three deaths",
       {"--scene", "WakeUpLoop", "--scenario", fx + "three_deaths.json"}},
      {"Hands pick-ups, locks and doors", {"--scene", "Hands", "--scenario", fx + "hands.json"}},
      {"default demo", {}},
  };
  if (autoplay) {
    // Frames are 1/60 s of game time in a headless run.
    cases = {{"the bot's playthrough of the house", {"--autoplay"}}};
    if (seconds >= 0) {
      cases[0].name = fmt::format("the bot's playthrough of the house, its first {} s", seconds);
      cases[0].args.insert(cases[0].args.end(),
                           {"--frames", std::to_string(static_cast<long>(seconds * 60))});
    }
  }
  fs::path root = fs::temp_directory_path() / fmt::format("wh-determinism-{}", getpid());

  int code = 0;
  for (auto& c : cases) {
    std::map<std::string, long> hashes;
    long failed = 0, unmet = 0, next = 0, running = 0;
    std::map<pid_t, long> children;
    while (next < runs || running > 0) {
      if (next < runs && running < jobs) {
        fs::path dir = root / std::to_string(next);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<std::string> args = {game, "--headless", "--state-hash", "--data-dir",
                                         (dir / "data").string()};
        if (seed >= 0) args.insert(args.end(), {"--seed", std::to_string(seed)});
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argvOut;
        for (auto& s : args) argvOut.push_back(s.data());
        argvOut.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        std::string out = (dir / "out").string();
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, game.c_str(), &fa, nullptr, argvOut.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) {
          fmt::print(stderr, "determinism: cannot run {}: {}\n", game, std::strerror(rc));
          return 2;
        }
        children[pid] = next++;
        ++running;
        continue;
      }
      int status = 0;
      pid_t pid = wait(&status);
      if (pid < 0) break;
      --running;
      long run = children[pid];
      std::string hash = HashOf((root / std::to_string(run) / "out").string());
      // A scenario expectation missed is no fault of repetition: the hash still counts.
      if (hash.empty())
        ++failed;
      else
        ++hashes[hash];
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++unmet;
      fs::remove_all(root / std::to_string(run));
    }
    long agree = 0;
    std::string common;
    for (auto& [h, n] : hashes)
      if (n > agree) agree = n, common = h;
    fmt::print(
        "{}: {} of {} runs agree (hash {}); {} other hashes, {} runs without a hash, {} ended with "
        "a nonzero exit code\n",
        c.name, agree, runs, common.empty() ? "none" : common,
        hashes.empty() ? 0 : hashes.size() - 1, failed, unmet);
    if (agree != runs) code = 1;
  }
  fs::remove_all(root);
  return code;
}
