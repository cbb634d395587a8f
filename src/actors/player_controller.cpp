/*
 * Drives the first-person player from Update, which passes through gates: a broken setup stops
 * everything, locked stops look and movement, and lockedMovement leaves only the look and the way
 * out of a hiding place. Past them, Movement moves the capsule and Controll handles falls,
 * crouching and dropping. Hide, CatchPlayer and PlayerLegsBreak act on events and between them set
 * the same state (locks, crouch, moveSpeed, capsule height, camera offset) at once, because the
 * easing in Controll does not run while a lock is on.
 */
#include "actors/player_controller.h"

#include <cmath>

#include "actors/enemy.h"
#include "actors/hide_place.h"
#include "gameplay/game_controll.h"
#include "gameplay/game_controller.h"
#include "gameplay/tutorial_manager.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/preferences_store.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"
#include "platform/ui/image.h"
#include "world/inventory.h"

namespace wh {

WH_COMPONENT(PlayerController) {
  t.Field("gameControll", &PlayerController::gameControll)
      .Field("walkSpeed", &PlayerController::walkSpeed)
      .Field("crouchSpeed", &PlayerController::crouchSpeed)
      .Field("locked", &PlayerController::locked)
      .Field("lockedMovement", &PlayerController::lockedMovement)
      .Field("mouseSensetivity", &PlayerController::mouseSensetivity)
      .Field("cameraTransform", &PlayerController::cameraTransform)
      .Field("cameraAnimation", &PlayerController::cameraAnimation)
      .Field("cameraHitAnimName", &PlayerController::cameraHitAnimName)
      .Field("cameraIdleAnimName", &PlayerController::cameraIdleAnimName)
      .Field("cameraMoveAnimName", &PlayerController::cameraMoveAnimName)
      .Field("playerBedHitAnimName", &PlayerController::playerBedHitAnimName)
      .Field("lerpSpeed", &PlayerController::lerpSpeed)
      .Field("normalHeight", &PlayerController::normalHeight)
      .Field("crouchHeight", &PlayerController::crouchHeight)
      .Field("cameraNormalOffset", &PlayerController::cameraNormalOffset)
      .Field("cameraCrouchOffset", &PlayerController::cameraCrouchOffset)
      .Field("obstacleLayers", &PlayerController::obstacleLayers)
      .Field("clampByY", &PlayerController::clampByY)
      .Field("clampXaxis", &PlayerController::clampXaxis)
      .Field("clampYaxis", &PlayerController::clampYaxis)
      .Field("legsFixTime", &PlayerController::legsFixTime)
      .Field("imageStand", &PlayerController::imageStand)
      .Field("imageCrouch", &PlayerController::imageCrouch)
      .Field("imageExitHidePlace", &PlayerController::imageExitHidePlace)
      .Field("footSteps", &PlayerController::footSteps)
      .Field("floorSteps", &PlayerController::floorSteps)
      .Field("legBreakSound", &PlayerController::legBreakSound)
      .Field("inventoryPanel", &PlayerController::inventoryPanel)
      .Field("isKeyboardControl", &PlayerController::isKeyboardControl)
      .Field("invertY", &PlayerController::invertY)
      .Field("holdToCrouch", &PlayerController::holdToCrouch)
      .Op("Hide", &PlayerController::Hide)
      .Op("Delay", &PlayerController::Delay)
      .Op("SetCrouch", &PlayerController::SetCrouch)
      .Op("PlayerLegsBreak", &PlayerController::PlayerLegsBreak)
      .Op("FootStepPlay", &PlayerController::FootStepPlay);
}

namespace {

bool TutorialPending() {
  // A missing key reads as "false", so the tutorial counts as pending until another value is
  // stored.
  return PreferencesStore::Get().GetString("TutorialPlayed", "false") == "false";
}

// The tutorial's steps are operations of its manager, reached through the registry.
void TellTutorial(const char* op) {
  TypeRegistry::Call(GameController::Instance->ref_TutorialManager.require(), op);
}

}  // namespace

void PlayerController::Awake() {
  AS = GetComponent<AudioSource>();
  inventory = GetComponent<Inventory>();
  characterController = GetComponent<CharacterController>();
  clampX = 0;
  moveSpeed = walkSpeed;
  ShowImage(imageStand, true);
  ShowImage(imageCrouch, false);
  ShowImage(imageExitHidePlace, false);
}

void PlayerController::Start() {
  // Without its capsule or camera the player could not take a single step: one error, and the
  // player stands where it is instead of failing every frame.
  std::string missing;
  if (!characterController) missing += " characterController (a CharacterController on the player)";
  if (!cameraTransform) missing += " cameraTransform";
  // Both names are gathered first, so one error reports them together. Nothing clears broken_
  // afterwards, so a reference assigned later does not revive the player.
  if (!missing.empty()) {
    broken_ = true;
    Log::Errorf("PlayerController on '{}': missing{}; the player stays still", gameObject()->Path(),
                missing);
  }
}

void PlayerController::ShowImage(Ref<Image>& img, bool on) {
  img->SetEnabled(on);
}

void PlayerController::ShowPosture(bool crouched) {
  ShowImage(imageStand, !crouched);
  ShowImage(imageCrouch, crouched);
}

void PlayerController::Update() {
  if (broken_) return;
  // Refreshed ahead of the lock tests, so the flag stays current for a locked or hidden player.
  canBeCatchen = characterController->isGrounded();
  if (locked) return;
  CameraRotation();
  // This must come before the lockedMovement test: hiding sets that lock, and a hidden player
  // could otherwise never leave. Leaving clears it, so movement resumes in the same frame.
  HidePlaceExit();
  if (lockedMovement) return;
  Movement();
  Controll();
}

void PlayerController::CameraRotation() {
  Input& in = Input::Get();
  float dt = Time::deltaTime();
  // At a sensitivity of 50, an axis value of 1 over a frame of 0.02 seconds turns the view by 1
  // degree.
  float dx = in.GetAxis("Mouse X") * mouseSensetivity * dt;
  float dy = in.GetAxis("Mouse Y") * mouseSensetivity * dt * (invertY ? -1.f : 1.f);
  // A step that is not finite (a sensitivity from damaged settings, an accumulator run out of
  // range) would leave the view NaN for good, and the enemy's catch could never finish turning it.
  if (!std::isfinite(dx) || !std::isfinite(clampY + dx)) dx = 0;
  if (!std::isfinite(dy) || !std::isfinite(clampX + dy)) dy = 0;

  // isRotate is tested before the stored setting, so the step is reported once and the preferences
  // are not read here again.
  if ((dx > 1 || dx < -1 || dy > 0.2f || dy < -0.2f) && !isRotate && TutorialPending()) {
    isRotate = true;
    TellTutorial("Rotate");
  }

  clampX += dy;
  clampY += dx;
  // The camera's pitch angle grows downwards, so the limit handed over is the mirrored one.
  if (clampX > clampXaxis.y) {
    // With the default limits, a pitch of 88 and a step of 5 make 93; the total goes back to 90
    // and the camera is set to -90, straight up. The step is then zeroed, or the Rotate below
    // would push the camera past the limit.
    clampX = clampXaxis.y;
    ClampXAxis(clampXaxis.x);
    dy = 0;
  } else if (clampX < clampXaxis.x) {
    clampX = clampXaxis.x;
    ClampXAxis(clampXaxis.y);
    dy = 0;
  }
  // HidePlace switches this on while the player hides. Unlike the pitch, the yaw limit is handed
  // over as it is, without mirroring.
  if (clampByY) {
    if (clampY > clampYaxis.y) {
      clampY = clampYaxis.y;
      ClampYAxis(clampYaxis.y);
      dx = 0;
    } else if (clampY < clampYaxis.x) {
      clampY = clampYaxis.x;
      ClampYAxis(clampYaxis.x);
      dx = 0;
    }
  }
  // Pitch turns only the camera and yaw turns the whole body, so the directions used in Movement
  // follow the yaw but not the looking up and down.
  cameraTransform->transform.Rotate(Vec3::right(), -dy);
  transform().Rotate(Vec3::up(), dx);
}

void PlayerController::ClampXAxis(float value) {
  Transform& cam = cameraTransform->transform;
  Vec3 e = cam.eulerAngles();
  cam.SetEulerAngles({value, e.y, e.z});
}

void PlayerController::ClampYAxis(float value) {
  Vec3 e = transform().eulerAngles();
  transform().SetEulerAngles({e.x, value, e.z});
}

void PlayerController::HidePlaceExit() {
  if (hidePlace && Input::Get().GetButtonDown("Unhide")) hidePlace->ExitHidePlace();
}

void PlayerController::Movement() {
  Input& in = Input::Get();
  float h = in.GetAxis("Horizontal");
  float v = in.GetAxis("Vertical");
  characterController->SimpleMove(transform().forward() * (v * moveSpeed) +
                                  transform().right() * (h * moveSpeed));

  // The threshold is a speed, not a stick position: at a moveSpeed of 4 the forward axis must pass
  // 0.25. Sideways movement does not count.
  float forward = v * moveSpeed;
  if ((forward > 1 || forward < -1) && !isJoystickMove && TutorialPending()) {
    isJoystickMove = true;
    TellTutorial("DisableJoystick");
  }

  // The capsule's velocity decides here, not the input, so pushing a stick without getting
  // anywhere shows the idle clip.
  if (characterController->velocity().magnitude() > 0.5f) {
    playerMoving = true;
    cameraAnimation->Play(cameraMoveAnimName);
    // The clip runs at its normal rate at a moveSpeed of 4 and at half of it at 2.
    cameraAnimation->SetSpeed(cameraMoveAnimName, moveSpeed * 0.25f);
  } else {
    playerMoving = false;
    cameraAnimation->Play(cameraIdleAnimName);
  }
}

void PlayerController::Controll() {
  CharacterController& cc = *characterController;
  float dt = Time::deltaTime();

  // The legs break on landing after a fall that reached 7 units per second downwards.
  if (!cc.isGrounded() && cc.velocity().y <= -7 && !legBreak) {
    legBreak = true;
  } else if (cc.isGrounded() && legBreak) {
    // Disarmed before the break, so one fall breaks the legs once.
    legBreak = false;
    // The rest of Controll still runs after this call, and brings the capsule's centre in line
    // with the crouched height set there.
    PlayerLegsBreak();
  }

  float target = crouch ? crouchHeight : normalHeight;
  // Each frame closes a share of the remaining gap: with dt 0.02 and lerpSpeed 10 it is a fifth,
  // so a height going from 2 to 1 passes 1.8, then 1.64. At 1.8 the centre lies at -0.1 and the
  // foot at -0.1 - 0.9 = -1, as when standing.
  cc.height = LerpF(cc.height, target, dt * lerpSpeed);
  // The foot stays where it is; only the top of the capsule moves.
  cc.center = {0, -(normalHeight - cc.height) / 2, 0};

  Transform& cam = cameraTransform->transform;
  Vec3 local = cam.localPosition();
  Vec3 camTarget{local.x, crouch ? cameraCrouchOffset : cameraNormalOffset, local.z};
  cam.SetLocalPosition(Lerp(local, camTarget, dt * lerpSpeed));

  Input& in = Input::Get();
  // Held: down crouches, letting go stands up once there is room (SetCrouch checks).
  bool wants = holdToCrouch ? in.GetButton("Crouch") != crouch : in.GetButtonDown("Crouch");
  // In hold mode a refused stand-up leaves wants true, so it is tried again on each grounded
  // frame; otherwise it takes a new press. A single press made in the air is lost.
  if (cc.isGrounded() && wants) SetCrouch();
  if (in.GetButtonDown("Drop")) gameControll->inventory->DropItem();
}

void PlayerController::SetCrouch() {
  if (crouch) {
    // Without enough room the player simply stays crouched. CheckDistance reports open space as 3,
    // so normalHeight must stay below 3 for the player to stand up in the open.
    if (CheckDistance() > normalHeight) {
      crouch = false;
      moveSpeed = walkSpeed;
      ShowPosture(false);
    }
  } else {
    // Only the flag, the speed and the icon change here; Controll eases the capsule and the camera
    // towards them over the next frames.
    crouch = true;
    moveSpeed = crouchSpeed;
    ShowPosture(true);
  }
}

float PlayerController::CheckDistance() {
  const CharacterController& cc = *characterController;
  // With the centre that Controll sets, this point is the same for a crouched and a standing
  // capsule, which lets SetCrouch compare the result with the full height.
  Vec3 foot = transform().position() + cc.center - Vec3{0, cc.height * 0.5f, 0};
  RaycastHit hit;
  if (Physics::SphereCast(foot, cc.radius, transform().up(), hit, 10, obstacleLayers))
    return hit.distance;
  return 3;
}

void PlayerController::PlayerLegsBreak() {
  gameControll->ScreenBlood(1);
  Log::Info("B");
  lockedMovement = true;
  crouch = true;
  moveSpeed = crouchSpeed;
  ShowPosture(true);
  characterController->height = crouchHeight;
  cameraTransform->transform.SetLocalPosition({0, cameraCrouchOffset, 0});
  AS->PlayOneShot(legBreakSound);
  StartSequence(WaitLegsFix());
}

TimedSequence PlayerController::WaitLegsFix() {
  co_await Wait(legsFixTime);
  // The player is still crouched at this point, so getting up goes through SetCrouch and its test
  // for room.
  lockedMovement = false;
  gameControll->ScreenBlood(0);
  Log::Info("D");
}

void PlayerController::Hide(int state) {
  if (state == 1) {
    // The enemy learns the hiding place only when it watched the player get in.
    if (gameControll->enemy->seePlayer) gameControll->enemy->SendHidePlace();
    // A running WaitLegsFix would otherwise clear lockedMovement later and let the player walk
    // while hidden.
    StopAllSequences();
    ShowImage(imageExitHidePlace, true);
    lockedMovement = true;
    crouch = true;
    characterController->height = crouchHeight;
    cameraTransform->transform.SetLocalPosition({0, cameraCrouchOffset, 0});
  } else {
    ShowImage(imageExitHidePlace, false);
    lockedMovement = false;
    // Standing is restored here without asking CheckDistance, so outPlace needs room for the full
    // height.
    crouch = false;
    moveSpeed = walkSpeed;
    characterController->height = normalHeight;
    cameraTransform->transform.SetLocalPosition({0, cameraNormalOffset, 0});
    ShowPosture(false);
  }
}

// camHitName is used by state 3 alone; state 2 plays cameraHitAnimName through Delay.
void PlayerController::CatchPlayer(int state, std::string camHitName) {
  switch (state) {
    case 1:
      StopAllSequences();
      gameControll->inventory->DropItem();
      // Nothing in this class clears locked again, so whoever ends the catch has to do it.
      locked = true;
      characterController->height = normalHeight;
      cameraTransform->transform.SetLocalPosition({0, cameraNormalOffset, 0});
      crouch = false;
      moveSpeed = walkSpeed;
      ShowPosture(false);
      Log::Info("CatchPalyer : ");
      break;
    case 2:
      // The hit clip starts after this call has returned.
      Invoke("Delay", 0);
      gameControll->ScreenFade(2);
      break;
    case 3:
      cameraAnimation->Play(camHitName);
      gameControll->inventory->DropItem();
      locked = true;
      crouch = false;
      moveSpeed = walkSpeed;
      ShowPosture(false);
      gameControll->ScreenFade(3);
      break;
    case 4:
      gameControll->ScreenBlood(0);
      Log::Info("C");
      break;
    default:
      break;
  }
}

// CatchPlayer names this method in a string, so a rename has to change that string and the
// registered operation too.
void PlayerController::Delay() {
  cameraAnimation->Play(cameraHitAnimName);
}

void PlayerController::FootStepPlay() {
  // Element 0 is never played, so a list needs two clips.
  if (footSteps.size() < 2) {
    if (!warnedSteps_)
      Log::Errorf("PlayerController on '{}': footSteps needs at least two clips, has {}",
                  gameObject()->Path(), footSteps.size());
    warnedSteps_ = true;
    return;
  }
  // The check above covers footSteps, and StepsFor passes over sets with fewer than two clips, so
  // the pick below has at least one candidate.
  const std::vector<AudioClipPtr>& steps =
      StepsFor(FloorSurface::Under(*gameObject()), floorSteps, footSteps);
  // The upper bound has to be exclusive: with four clips the index must be 1, 2 or 3.
  int i = Random::Range(1, static_cast<int>(steps.size()));
  // Slower steps are quieter: a moveSpeed of 3 gives a volume of 0.5, and 1.5 gives 0.25.
  AS->volume = moveSpeed / 6;
  AS->PlayOneShot(steps[i]);
}

}  // namespace wh
