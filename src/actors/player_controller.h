#pragma once
// The first-person player: walking and crouching on the character capsule, the look with its
// limits, the camera's walk and idle clips, footsteps, broken legs after a long fall, the posture
// for hiding places and the player's side of the enemy's catch.
#include <string>
#include <vector>

#include "actors/floor_surface.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"

namespace wh {

class Animation;
class AudioSource;
class CharacterController;
class GameControll;
class HidePlace;
class Image;
class Inventory;

class PlayerController : public Component {
 public:
  Ref<GameControll> gameControll;
  Ref<Inventory> inventory;  // on the player's own object
  float walkSpeed = 0;
  float crouchSpeed = 0;
  bool locked = false;          // no look, no move
  bool lockedMovement = false;  // look and unhide only
  bool canBeCatchen = false;    // the capsule's grounded flag of this frame
  Ref<CharacterController> characterController;
  float moveSpeed = 0;
  bool playerMoving = false;
  float mouseSensetivity = 50;  // degrees per second per unit of look input
  Ref<GameObject> cameraTransform;
  float clampX = 0;  // accumulated pitch, positive up
  float clampY = 0;  // accumulated yaw, positive right; never wrapped
  Ref<Animation> cameraAnimation;
  std::string cameraHitAnimName;
  std::string cameraIdleAnimName;
  std::string cameraMoveAnimName;
  std::string playerBedHitAnimName;
  float lerpSpeed = 10;
  float normalHeight = 0;
  float crouchHeight = 0;
  float cameraNormalOffset = 0;
  float cameraCrouchOffset = 0;
  LayerMask obstacleLayers;
  bool clampByY = false;
  Vec2 clampXaxis{-90, 90};
  Vec2 clampYaxis{-90, 90};
  float legsFixTime = 0;
  bool crouch = false;
  Ref<Image> imageStand;
  Ref<Image> imageCrouch;
  Ref<Image> imageExitHidePlace;
  Ref<HidePlace> hidePlace;
  Ref<AudioSource> AS;
  std::vector<AudioClipPtr> footSteps;
  std::vector<FloorSteps> floorSteps;  // per floor material; footSteps on any other floor
  AudioClipPtr legBreakSound;
  bool legBreak = false;  // armed while falling fast
  Ref<GameObject> inventoryPanel;
  bool isKeyboardControl = false;
  bool invertY = false;         // looking up and down is reversed (a player setting)
  bool holdToCrouch = false;    // crouch while "Crouch" is held, instead of a press switching it
  bool isJoystickMove = false;  // the tutorial's moved step was reported
  bool isRotate = false;        // the tutorial's looked-around step was reported

  void Awake() override;
  void Start() override;
  void Update() override;

  // 1 enters a hiding place, anything else leaves it.
  void Hide(int state);
  // The player's side of the enemy's catch, states 1 to 4; others do nothing.
  void CatchPlayer(int state, std::string camHitName);
  void Delay();
  void SetCrouch();
  // Free distance above the capsule's foot (3 when nothing is within 10 units).
  float CheckDistance();
  void PlayerLegsBreak();
  TimedSequence WaitLegsFix();
  void Movement();
  void CameraRotation();
  void ClampXAxis(float value);
  void ClampYAxis(float value);
  void Controll();
  void HidePlaceExit();
  void FootStepPlay();

 private:
  void ShowImage(Ref<Image>& img, bool on);
  void ShowPosture(bool crouched);
  bool broken_ = false;       // a required reference is missing: the player stands
  bool warnedSteps_ = false;  // fewer than two footsteps was reported
};

}  // namespace wh
