#pragma once
// A small level built in code for the world tests: the registry, a task list of 16 tasks with
// their tick marks and hint buttons, the objective display, the printers of the gameplay
// controller, a hand with two anchors and an item database, the inventory panel with one button
// per collectable, and the interaction ray at the origin looking along +Z. Targets are made at a
// point and the ray is turned towards them.
#include <string>
#include <vector>

#include "gameplay/cutscene_manager.h"
#include "gameplay/game_controll.h"
#include "gameplay/game_controller.h"
#include "gameplay/hint_manager.h"
#include "gameplay/show_objectives.h"
#include "gameplay/tutorial_manager.h"
#include "platform/animation/animation.h"
#include "platform/core/engine.h"
#include "platform/core/preferences_store.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/outline_highlight.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "save/object_save_id.h"
#include "support/engine_fixture.h"
#include "world/door.h"
#include "world/door_siders.h"
#include "world/interact.h"
#include "world/interactive_object_name.h"
#include "world/inventory.h"
#include "world/inventory_id.h"
#include "world/inventory_panel.h"
#include "world/item.h"
#include "world/items_database.h"
#include "world/lock.h"

namespace wh::test {

constexpr const char* kTag = "Interactive";
constexpr int kTasks = 16;
constexpr int kCollectables = 10;  // ids 0..9; their keys are "Collectable0".."Collectable9"

struct WorldLevel {
  explicit WorldLevel(Engine& e);

  GameController* registry = nullptr;
  GameControll* game = nullptr;
  GameObject *namePrinter = nullptr, *doorPrinter = nullptr;
  HintManager* hints = nullptr;
  ShowObjectives* objectives = nullptr;
  CutsceneManager* cutscenes = nullptr;
  Interact* interact = nullptr;
  Image* interactButton = nullptr;
  GameObject* interactPanel = nullptr;
  Inventory* inventory = nullptr;
  ItemsDatabase* database = nullptr;
  std::vector<GameObject*> hands;
  Image* dropButton = nullptr;
  InventoryPanel* panel = nullptr;

  // An object with a collider `distance` ahead of the ray along the direction `yaw` degrees
  // (0: straight ahead), carrying the interactive tag unless `tag` says otherwise.
  GameObject* Target(const std::string& name, float yaw = 0, float distance = 2,
                     const std::string& tag = kTag);
  void Aim(GameObject* target);
  void AimAway();
  // An item; a collectable also gets its database entry's key and a save id.
  Item* MakeItem(const std::string& name, int id, bool collectable, float yaw = 0, int saveId = -1);
  // A door with two sides (0 at yaw -20, 1 at yaw 20), a clip per swing and save id `saveId`.
  Door* MakeDoor(const std::string& name, bool locked, int keyID, int saveId = -1);
  DoorSiders* Side(Door* door, int i);
  GameObject* Tick(int task);
  std::string Printed(GameObject* printer);

  Engine& engine;
};

class WorldTest : public EngineTest {
 protected:
  void SetUp() override { level = std::make_unique<WorldLevel>(*engine); }
  PreferencesStore& prefs() { return engine->prefs(); }
  void Press() { Input::Get().SetButtonDown("Interact"), Input::Get().SetButtonUp("Interact"); }
  // One frame with "Interact" pressed.
  void PressFrame() {
    Press();
    Frames(1);
  }
  std::unique_ptr<WorldLevel> level;
};

}  // namespace wh::test
