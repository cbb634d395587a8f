#pragma once
// A small house built in code for the player, enemy and hiding-place tests: three rooms in a
// row, a door between the second and the third, a chest in the first and a bed in the third,
// a high ledge and a low shelf in the first room, way points, the gameplay controller with its
// overlays and torch buttons, and the player from its prefab.
//
//   Room A x 0..6        Room B x 6..12        Room C x 12..18      (z 0..6, walls 3 high)
//   ledge, shelf, chest  way points            bed
//   doorways at z 2..3.2; the one at x = 12 has the door.
#include <string>
#include <vector>

#include "actors/enemy.h"
#include "actors/hide_place.h"
#include "actors/player_controller.h"
#include "gameplay/game_controll.h"
#include "gameplay/game_controller.h"
#include "gameplay/tutorial_manager.h"
#include "platform/animation/animation.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/character_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "world/door.h"
#include "world/door_siders.h"
#include "world/interact.h"
#include "world/inventory.h"

namespace wh::test {

constexpr int kDoorsLayer = 8;
constexpr int kPlayerLayer = 9;

// Counts the tutorial steps the player and the hiding places report.
class TutorialSpy : public TutorialManager {
 public:
  int rotate = 0, disableJoystick = 0, next = 0;
  void Rotate() { ++rotate; }
  void DisableJoystick() { ++disableJoystick; }
  void Next() { ++next; }
};

struct ActorsLevel {
  GameObject* root = nullptr;
  GameController* registry = nullptr;
  GameControll* game = nullptr;
  TutorialSpy* tutorial = nullptr;
  Interact* interact = nullptr;
  PlayerController* player = nullptr;
  CharacterController* capsule = nullptr;
  GameObject* camera = nullptr;
  Animation* cameraAnimation = nullptr;
  Image *imageStand = nullptr, *imageCrouch = nullptr, *imageExit = nullptr;
  GameObject *torchOn = nullptr, *torchOff = nullptr, *torchLight = nullptr;
  Button* torchOffButton = nullptr;
  Animation *fadeScreen = nullptr, *bloodScreen = nullptr;

  Door* door = nullptr;
  DoorSiders *doorSideA = nullptr, *doorSideB = nullptr;
  HidePlace *bed = nullptr, *chest = nullptr;
  Animation* chestAnimation = nullptr;
  std::vector<GameObject*> wayPoints;
  GameObject *playerSpawn = nullptr, *enemySpawn = nullptr;

  Enemy* enemy = nullptr;  // only when asked for
  NavMeshAgent* agent = nullptr;
  Animator* animator = nullptr;

  static constexpr Vec3 kLedgeTop{1.0f, 2.9f, 1.0f};  // centre of the ledge's top
  static constexpr Vec3 kUnderShelf{5.0f, 0.0f, 1.0f};
  static constexpr float kShelfBottom = 1.5f;

  // Puts the player's foot at `foot`, facing `yaw`.
  void PlacePlayer(Vec3 foot, float yaw = 0) const;
};

// How the player's eye sees her at one moment of a kill: how far it stays outside every part of
// her body (by the parts' bounds, so a little less than the true gap) and how far her face is
// from the middle of the view, in degrees.
struct EyeOnHer {
  float clearance = 0;
  float faceOffCentre = 0;
  float faceDistance = 0;
};
EyeOnHer LookAtHer(const ActorsLevel& L);
// The worst of each over the frames of `seconds`: the least clearance and face distance, the
// face farthest off the middle.
EyeOnHer WorstViewOfHer(Engine& e, const ActorsLevel& L, float seconds);

struct LevelOptions {
  bool enemy = false;
  int wayPoints = 3;  // WP0 (never a target) and more
};

// Builds the level under an inactive root and activates it, so every component wakes with its
// fields set. The engine's tutorial is marked as played unless the test says otherwise.
ActorsLevel BuildActorsLevel(Engine& e, LevelOptions opts = {});

}  // namespace wh::test
