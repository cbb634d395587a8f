// Save and restore of 500 registered objects (100 of each kind with values), in microseconds:
// building the document and its text; parsing the text and applying it to the objects; and,
// apart, the write to disk with its flush and rename.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "actors/trigger_events.h"
#include "gameplay/game_controll.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/rigidbody.h"
#include "save/object_save_id.h"
#include "save/save_file.h"
#include "save/save_game_manager.h"
#include "world/door.h"
#include "world/lock.h"
#include "world/puzzle_block.h"

namespace wh {
namespace {

struct SavedScene {
  Engine engine;
  SaveGameManager* manager = nullptr;

  SavedScene() {
    Log::SetStderr(false);
    GameObject* game = engine.CreateObject("Game");
    auto* controll = game->AddComponent<GameControll>();
    controll->SetEnabled(false);
    controll->lifeCount = 3;
    manager = game->AddComponent<SaveGameManager>();
    for (int i = 0; i < 500; ++i) {
      GameObject* o = engine.CreateObject("Saved" + std::to_string(i));
      o->transform.SetPosition({i * 0.37f, 1.0f / (i + 1), -i * 1e-3f});
      o->transform.SetEulerAngles({0, i * 0.7f, 0});
      // Remainder 2 becomes 5, so the kinds are 0, 1, 3, 4 and 5 with 100 objects each: i = 7
      // gives 5, i = 8 gives 3.
      auto kind = static_cast<ObjectType>(i % 5 == 2 ? 5 : i % 5);
      switch (kind) {
        case ObjectType::door:
          o->AddComponent<Door>()->state = i % 3;
          break;
        case ObjectType::puzzle:
          o->AddComponent<PuzzleBlock>()->ID = i % 9;
          break;
        case ObjectType::locks:
          o->AddComponent<Rigidbody>();
          o->AddComponent<Lock>();
          break;
        case ObjectType::triggerEvent:
          o->AddComponent<TriggerEvents>();
          break;
        default:
          break;
      }
      auto* id = o->AddComponent<ObjectSaveID>();
      id->objectID = i;
      id->objectType = kind;
    }
    // The count is checked after the engine has run; anything but 500 ends the program, so that no
    // figure is reported for a scene of another size.
    engine.RunFor(1.1f);
    if (manager->objectsToSave.size() != 500) std::abort();
  }
};

// Built on the first call and kept until the program exits, so the three benchmarks share one
// scene. Each calls this before its loop, which keeps the construction out of the timings.
SavedScene& Scene() {
  static SavedScene s;
  return s;
}

void BM_SaveBuildDocument500(benchmark::State& state) {
  SaveGameManager* m = Scene().manager;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = m->DocumentText();
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveBuildDocument500)->Unit(benchmark::kMicrosecond);

void BM_SaveParseAndApply500(benchmark::State& state) {
  SaveGameManager* m = Scene().manager;
  std::string text = m->DocumentText();
  for (auto _ : state) {
    // A new document per pass puts its allocation and release into the timing. load_buffer works
    // on a copy, so text stays intact for the next pass, and doc has to outlive the node handed to
    // LoadSceneData.
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) std::abort();
    m->LoadSceneData(doc.child("gen"));
  }
}
BENCHMARK(BM_SaveParseAndApply500)->Unit(benchmark::kMicrosecond);

void BM_SaveWriteToDisk500(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "wh-save-bench").string();
  std::filesystem::create_directories(dir);
  std::string text = Scene().manager->DocumentText();
  // An empty result counts as success. The text is built before the loop, so only the write is
  // timed, and each pass uses the same path, so later passes meet the file of an earlier one.
  for (auto _ : state)
    if (!SaveFile::WriteAtomic(dir + "/save.xml", text).empty()) std::abort();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveWriteToDisk500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wh
