/*
 * Turns the argument list into a GameOptions in one left-to-right pass, stopping at the first
 * argument it can't accept. Flags set a bool straight away, while options with a value go through
 * two local helpers that also move the loop index past that value. The options are only recorded
 * here, so acting on them, including printing the usage text for --help, is left to the caller.
 */
#include "app/options.h"

#include <charconv>

#include "platform/render/renderer.h"

namespace wh {

const char* kGameUsage =
    "usage: wakehouse [options]\n"
    "  --headless          run without a window (also when no display exists)\n"
    "  --frames N          stop after N frames\n"
    "  --seed N            seed the random source (runs repeat exactly)\n"
    "  --data-dir DIR      where preferences, saves, analytics and logs live\n"
    "  --scene NAME        start in scene NAME (assets/scenes/NAME.scene.json)\n"
    "  --scenario FILE     play a scripted run; exit 1 when an expectation fails, 4 at its limit\n"
    "  --screenshot PATH   write a PNG of the last frame (windowed)\n"
    "  --render-scale S    draw the 3D scene at S (0.25..1) of the window's size; default\n"
    "                      auto: lower while frames miss 60 fps, back up when they fit\n"
    "  --autoplay          the player bot plays from the start scene through the menu to the\n"
    "                      escape, logging each task; headless, the run ends there (exit 0) or\n"
    "                      at game over (exit 1)\n"
    "  --quality Q         low, medium or high for this run (shadows, filtering, grain);\n"
    "                      default the \"QualityPreset\" preference, else low\n"
    "  --log-json          log as JSON lines on stderr\n"
    "  --state-hash        print a hash of the game's state at the end (equal runs, equal hash)\n"
    "  --help              this text\n";

// `args` must not include the program name, since parsing starts at index 0 and would reject it as
// an unknown option. `error` must point to a string: it is written on failure and left alone on
// success.
std::optional<GameOptions> ParseGameOptions(const std::vector<std::string>& args,
                                            std::string* error) {
  GameOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like, so "--scene --headless" gives a scene called
    // "--headless" and sets no flag.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    auto number = [&](long& out) {
      std::string v;
      if (!value(v)) return false;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
      // The end pointer check refuses trailing text such as "12x", and an overflowing number sets
      // `ec`. Negatives are refused, so -1 can only mean that the option was not given.
      if (ec != std::errc() || p != v.data() + v.size() || out < 0) {
        *error = a + " needs a whole number, not '" + v + "'";
        return false;
      }
      return true;
    };
    bool ok = true;
    if (a == "--headless")
      o.headless = true;
    else if (a == "--log-json")
      o.logJson = true;
    else if (a == "--autoplay")
      o.autoplay = true;
    else if (a == "--state-hash")
      o.stateHash = true;
    else if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--frames")
      ok = number(o.frames);
    else if (a == "--seed")
      ok = number(o.seed);
    else if (a == "--data-dir")
      ok = value(o.dataDir);
    else if (a == "--scene")
      ok = value(o.scene);
    else if (a == "--scenario")
      ok = value(o.scenario);
    else if (a == "--screenshot")
      ok = value(o.screenshot);
    else if (a == "--render-scale") {
      std::string v;
      ok = value(v);
      if (ok && v != "auto") {
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), o.renderScale);
        // Written as !(x >= 0.25) because from_chars accepts "nan", which fails every comparison
        // and would slip past x < 0.25.
        if (ec != std::errc() || p != v.data() + v.size() || !(o.renderScale >= 0.25) ||
            o.renderScale > 1) {
          *error = "--render-scale needs auto or a number from 0.25 to 1, not '" + v + "'";
          ok = false;
        }
      }
    } else if (a == "--quality") {
      ok = value(o.quality);
      // ParseQuality serves only as a check here; the text is kept as typed.
      if (ok && !ParseQuality(o.quality)) {
        *error = "--quality needs low, medium or high, not '" + o.quality + "'";
        ok = false;
      }
    } else {
      *error = "unknown option '" + a + "'";
      ok = false;
    }
    // A bad argument discards everything parsed before it, so "--help --bogus" returns nullopt
    // too.
    if (!ok) return std::nullopt;
  }
  return o;
}

}  // namespace wh
