#pragma once
// The scene service registry: one per scene, reached through Instance. Each manager of the scene
// puts itself into its entry; other components reach managers only through it.
#include "platform/core/component.h"

namespace wh {

class MainMenu;
class InventoryPanel;
class Inventory;
class HintManager;
class ShowObjectives;
class GameControll;
class Interact;
class SoundManager;
class TutorialManager;
class CutsceneManager;
class InteractiveObjectName;

class GameController : public Component {
 public:
  // Set when the registry is created, before any component of its scene starts; each scene's
  // registry replaces the last one.
  static inline Ref<GameController> Instance;

  Ref<MainMenu> ref_MainMenu;
  Ref<InventoryPanel> ref_InventoryPanel;
  Ref<Inventory> ref_Inventory;
  Ref<HintManager> ref_HintManager;
  Ref<ShowObjectives> ref_ShowObjectives;
  Ref<GameControll> ref_GameControll;
  Ref<Interact> ref_Interact;
  Ref<SoundManager> ref_SoundManager;
  Ref<TutorialManager> ref_TutorialManager;
  Ref<CutsceneManager> ref_CutsceneManager;
  Ref<InteractiveObjectName> ref_InteractiveObjectName;

  // Every button handler starts with the registered sound manager's click.
  static void ClickSound();

  void Awake() override;
};

}  // namespace wh
