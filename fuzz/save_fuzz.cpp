// The save file (save.xml) as the save tool and the game read it. The tool's reading must print
// a document that reads back to itself byte for byte; then the Hands room, started to continue,
// restores its saved objects (items, a door, a padlock) from the file and plays on a few frames.
#include <sstream>

#include "fuzz_support.h"
#include "gameplay/game_controll.h"
#include "gameplay/game_controller.h"
#include "platform/core/preferences_store.h"
#include "platform/core/scene.h"
#include "save/save_file.h"
#include "save/save_tool.h"

namespace {

std::string Print(const std::string& path) {
  std::ostringstream out, err;
  (void)wh::SavePrint(path, "", out, err);
  return out.str();
}

wh::Engine& Game() {
  // Never destroyed: the engine's thread-local bookkeeping is gone by the time statics end.
  static wh::Engine* engine = [] {
    wh::fuzz::Scratch();
    wh::EngineOptions o;
    o.dataDir = wh::fuzz::Scratch() + "/data";
    // Coarse frames: the restore comes one second after the scene starts.
    o.frameTime = 0.1f;
    return new wh::Engine(o);
  }();
  return *engine;
}

}  // namespace

WH_FUZZ_TARGET(save) {
  wh::Engine& engine = Game();
  const std::string path = engine.options().dataDir + "/save.xml";
  wh::fuzz::WriteFile(path, wh::fuzz::Text(data, size));

  std::ostringstream out, err;
  (void)wh::SaveCheck(path, out, err);
  std::string printed = Print(path);
  if (!printed.empty()) {
    const std::string again = engine.options().dataDir + "/printed.xml";
    wh::fuzz::WriteFile(again, printed);
    if (Print(again) != printed) {
      std::fprintf(stderr, "the printed save does not read back:\n%s", printed.c_str());
      std::abort();
    }
  }

  // A file the game cannot read at all is only set aside; one it reads is restored from, in the
  // room started anew for each input.
  wh::SaveFile file;
  wh::SaveFile::Read(path, file);
  if (file.status != wh::SaveFile::Status::Ok) return 0;
  wh::PreferencesStore::Get().SetInt("LoadGame", 1);
  engine.scenes().LoadScene("Hands");
  engine.RunFrames(14);
  if (wh::GameController::Instance && wh::GameController::Instance->ref_GameControll &&
      wh::GameController::Instance->ref_GameControll->lifeCount < 1) {
    std::fprintf(stderr, "the save left %d days\n",
                 wh::GameController::Instance->ref_GameControll->lifeCount);
    std::abort();
  }
  return 0;
}
