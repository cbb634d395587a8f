// longrun: plays the game again and again headless, each playthrough a fresh start of the scene in
// a new engine, seeded seed, seed+1, ..., until the game time asked for has passed (default one
// hour). Prints every warning and error logged as it comes, and the resident memory at the start,
// after each playthrough and at the end: once the playthrough's engine is gone and the allocator
// has handed back its free memory (glibc keeps ~20 MB of freed pages after a second engine), so
// that what is counted is what a playthrough left behind.
//   longrun [--autoplay] [--seconds S] [--seed N] [--data-dir DIR]
// Without --autoplay: the EnemyHouse death scenario over one data folder kept throughout, whose ad
// network answers no fill (unless the folder has an ads.json). Playthroughs that miss an
// expectation are listed, with their seed, but do not fail the run: the scenario's fixed end at
// 25 s is too early for some patrols.
// With --autoplay: the player bot plays the house (as wakehouse --autoplay) to the escape or game
// over, each playthrough a new game in DIR/autoplay, emptied first.
// Exit code 0 when memory grew by at most 5 MB after the first playthrough (which fills the caches
// that later ones reuse).
#include <fmt/format.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/player_bot.h"
#include "app/scenario.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "services/ad_mediation.h"

namespace {
namespace fs = std::filesystem;

constexpr double kGrowthLimitMb = 5;

double ResidentMb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Warnings and errors, printed as they come and counted by text.
class Watch : public wh::LogSink {
 public:
  long playthrough = 0, seed = 0;
  std::map<std::string, long> seen;
  void Write(const wh::LogLine& l) override {
    if (l.level == wh::LogLevel::Info) return;
    fmt::print("  [playthrough {}, seed {}, frame {}] {}: {}\n", playthrough, seed, l.frame,
               wh::LevelName(l.level), l.text);
    ++seen[fmt::format("{}: {}", wh::LevelName(l.level), l.text)];
  }
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3600;
  long seed = 7;
  bool autoplay = false;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--seconds" && more)
      seconds = std::strtod(argv[++i], nullptr);
    else if (a == "--seed" && more)
      seed = std::strtol(argv[++i], nullptr, 10);
    else if (a == "--data-dir" && more)
      dir = argv[++i];
    else if (a == "--autoplay")
      autoplay = true;
    else {
      fmt::print(stderr, "usage: longrun [--autoplay] [--seconds S] [--seed N] [--data-dir DIR]\n");
      return 2;
    }
  }
  bool ownDir = dir.empty();
  if (ownDir) dir = (fs::temp_directory_path() / fmt::format("wh-longrun-{}", getpid())).string();
  fs::create_directories(dir);
  // The local ad network answers no fill: a death's interstitial would hold game time at 0
  // while the scenario's clock runs on, and the playthrough would end before the day is taken.
  // An ads.json of the folder's own is kept.
  if (std::string ads = dir + "/ads.json"; !autoplay && !fs::exists(ads))
    std::ofstream(ads) << R"({ "interstitial": { "fillRate": 0 }, "rewarded": { "fillRate": 0 } })";
  setenv("ALSOFT_DRIVERS", "null", 0);
  const std::string scenario =
      std::string(WH_SOURCE_DIR) + "/tests/fixtures/scenarios/enemy_house_death.json";

  wh::Log::SetStderr(false);
  auto watch = std::make_shared<Watch>();
  wh::Log::AddSink(watch);

  double start = ResidentMb(), afterFirst = 0, highest = 0, played = 0;
  fmt::print("resident memory at start: {:.1f} MB\n", start);
  long failed = 0, escaped = 0, over = 0;
  // The bot's playthroughs are new games: each its own folder under the data folder, emptied
  // first (nothing kept from the last one: days, save, tutorial, analytics).
  const std::string gameDir = dir + "/autoplay";
  while (played < seconds) {
    if (autoplay) {
      fs::remove_all(gameDir);
      fs::create_directories(gameDir);
    }
    // Each playthrough its own seed, so that the patrol differs and any one can be replayed
    // with wakehouse --seed.
    watch->seed = seed + watch->playthrough++;
    wh::Random::Seed(static_cast<uint64_t>(watch->seed));
    // Measured once the engine is gone, as at the end: what a playthrough leaves behind.
    std::string how;
    double took = 0;
    {
      wh::EngineOptions eo;
      eo.dataDir = autoplay ? gameDir : dir;
      eo.headless = true;
      wh::Engine engine(eo);
      wh::LoadError err;
      wh::Scenario* sc = nullptr;
      if (autoplay) {
        // As wakehouse --autoplay starts it headless.
        engine.service<wh::AdMediation>().unattended = true;
        engine.service<wh::PlayerBot>().quitAtEnd = true;
      } else if (sc = &engine.service<wh::Scenario>(); !sc->Load(scenario, &err)) {
        fmt::print("longrun: {}\n", err.ToString());
        return 2;
      }
      if (!engine.scenes().LoadNow(autoplay ? "House" : "EnemyHouse", &err)) {
        fmt::print("longrun: {}\n", err.ToString());
        return 2;
      }
      for (long f = 0; !engine.quitRequested() && (!autoplay || f < wh::PlayerBot::kMaxFrames); ++f)
        engine.Frame();
      if (sc) {
        bool held = sc->Finish() == 0;
        failed += !held;
        how = held ? "scenario held" : "scenario missed an expectation";
      }
      if (autoplay) {
        auto& bot = engine.service<wh::PlayerBot>();
        escaped += bot.escaped();
        over += bot.gameOver();
        how = bot.escaped() ? "escaped" : bot.gameOver() ? "game over" : "stopped";
      }
      took = engine.time();
      played += took;
    }
    double held = ResidentMb();
    malloc_trim(0);
    double now = ResidentMb();
    if (watch->playthrough == 1) afterFirst = now;
    highest = std::max(highest, now);
    fmt::print(
        "playthrough {} (seed {}): {}, {:.0f} s of game time; resident memory {:.1f} MB ({:.1f} "
        "before free memory went back)\n",
        watch->playthrough, watch->seed, how, took, now, held);
  }
  double end = ResidentMb();
  wh::Log::RemoveSink(watch);
  fmt::print("after the first playthrough: {:.1f} MB\n", afterFirst);
  fmt::print("resident memory at the end: {:.1f} MB ({:+.1f} MB since the first playthrough)\n",
             end, end - afterFirst);
  fmt::print("highest after a playthrough: {:.1f} MB\n", highest);
  if (autoplay)
    fmt::print("{} playthroughs, {:.0f} s of game time: {} escaped, {} game over, {} stopped\n",
               watch->playthrough, played, escaped, over, watch->playthrough - escaped - over);
  else
    fmt::print("{} playthroughs, {:.0f} s of game time, {} failed their scenario\n",
               watch->playthrough, played, failed);
  fmt::print("{} distinct warnings and errors:\n", watch->seen.size());
  for (auto& [text, n] : watch->seen) fmt::print("  {} x {}\n", n, text);
  if (ownDir) fs::remove_all(dir);
  return end - afterFirst <= kGrowthLimitMb ? 0 : 1;
}
