// wakehouse: the game. A window where a display exists, else a headless run of fixed frames.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/options.h"
#include "app/player_bot.h"
#include "app/scenario.h"
#include "platform/bridge/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/state_hash.h"
#include "platform/input/devices.h"
#include "platform/render/renderer.h"
#include "platform/render/windowed.h"
#include "services/ad_mediation.h"
#include "settings/settings_applier.h"

namespace wh {
namespace {

// Long enough to show the demo, short enough to end by itself well within a minute.
constexpr long kHeadlessDemoFrames = 60 * 30;

int Run(const GameOptions& opt) {
  std::string dataDir = ResolveDataDir(opt.dataDir);
  if (dataDir.empty())
    Log::Errorf("cannot create the data folder '{}'; nothing will be kept", opt.dataDir);
  else if (!Log::SetFile(dataDir + "/wakehouse.log"))
    Log::Warningf("cannot write the log file in {}", dataDir);
  if (opt.seed >= 0) Random::Seed(static_cast<uint64_t>(opt.seed));

  bool haveDisplay = DisplayAvailable();
  bool headless = opt.headless || !haveDisplay;
  if (!opt.headless && !haveDisplay) Log::Info("no display found: running headless");
  // Headless runs are demos and tests: a silent audio device, unless one is asked for, keeps the
  // sound system's own complaints about a missing sound card off the terminal.
  if (headless) setenv("ALSOFT_DRIVERS", "null", /*overwrite=*/0);

  EngineOptions eo;
  eo.dataDir = dataDir;
  eo.headless = headless;
  Engine engine(eo);
  // Nobody can press an ad's close button in a headless run: cards close themselves.
  if (headless) engine.service<AdMediation>().unattended = true;
  // Nor is there anyone to see a browser: a headless run starts no other program, and the address
  // it would have opened is in the log ("OpenURL: ...").
  if (headless) Application::SetOpener([](const std::vector<std::string>&) { return false; });
  Log::Infof("wakehouse starting: data folder {}, assets {}", dataDir.empty() ? "(none)" : dataDir,
             engine.options().assetsDir);

  std::unique_ptr<LoadError> err;
  Scenario* scenario = nullptr;
  if (!opt.scenario.empty()) {
    scenario = &engine.service<Scenario>();
    LoadError e;
    if (!scenario->Load(opt.scenario, &e)) {
      Log::Errorf("scenario not loaded: {}", e.ToString());
      return 2;
    }
    if (opt.frames >= 0) scenario->SetLimit(-1);  // the frames asked for end the run instead
  }

  std::string scene = opt.scene;
  if (opt.autoplay) {
    engine.service<PlayerBot>().quitAtEnd = headless;
    engine.service<AdMediation>().unattended = true;  // the bot does not look for an ad's X
  }
  // A window opens on the first scene of the build list (the start scene), and so does the bot,
  // which answers the consent screen and the menus; a headless run without it, which nobody can
  // answer them in, shows the demo.
  if (scene.empty() && headless && !opt.autoplay && engine.scenes().BuildIndexOf("Demo") >= 0)
    scene = "Demo";
  if (scene.empty())
    scene = engine.scenes().buildList().empty() ? "Demo" : engine.scenes().buildList().front();
  // --quality holds for this run over the stored preset, which it leaves as it is.
  SettingsApplier::BeginRun(ParseQuality(opt.quality));
  LoadError le;
  if (!engine.scenes().LoadNow(scene, &le)) {
    std::fprintf(stderr, "wakehouse: %s\n", le.ToString().c_str());
    return SceneManager::kSceneLoadFailedExitCode;
  }

  int code = 0;
  if (!headless) {
    // ---- windowed: real frame times, rendering, --screenshot after the last frame ----
    WindowOptions wo;
    wo.screenshot = opt.screenshot;
    wo.renderScale = opt.renderScale;
    wo.frames = static_cast<int>(opt.frames);
    wo.fallbackFrames = scenario ? -1 : static_cast<int>(kHeadlessDemoFrames);
    code = RunWindowed(engine, wo);
  } else {
    long frames = opt.frames;
    if (frames < 0 && !scenario)
      frames = opt.autoplay ? PlayerBot::kMaxFrames : kHeadlessDemoFrames;
    for (long f = 0; (frames < 0 || f < frames) && !engine.quitRequested(); ++f) engine.Frame();
    code = engine.exitCode();
    // A headless run draws its screenshot offscreen, where EGL allows.
    if (!opt.screenshot.empty() && !WriteOffscreenScreenshot(engine, opt.screenshot, 1280, 720))
      code = code ? code : 1;
  }
  if (scenario) code = std::max(code, scenario->Finish());
  if (opt.stateHash) {
    std::string line = fmt::format("state hash: {:016x}", StateHash(engine));
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    Log::Info(line);
  }
  Log::Infof("wakehouse ends after {} frames ({:.1f} s of game time), exit code {}",
             engine.frameCount(), engine.time(), code);
  return code;
}

}  // namespace
}  // namespace wh

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto opt = wh::ParseGameOptions(args, &error);
  if (!opt) {
    std::fprintf(stderr, "wakehouse: %s\n%s", error.c_str(), wh::kGameUsage);
    return 2;
  }
  if (opt->help) {
    std::fputs(wh::kGameUsage, stdout);
    return 0;
  }
  wh::Log::SetStderr(true, opt->logJson);
  wh::InputDevices::InstallSuspendHandler();  // Ctrl+Z pauses the game before it stops
  return wh::Run(*opt);
}
