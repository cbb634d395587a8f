/*
 * Puts the player into a hiding place and takes it out again, changing the interaction reach, the
 * torch, the view limits and the body's position together. Interact comes first, because
 * ExitHidePlace restores the ray distance that Interact saved. The exit is started from
 * PlayerController::HidePlaceExit, which finds this object through the player's hidePlace
 * reference.
 */
#include "actors/hide_place.h"

#include "actors/player_controller.h"
#include "gameplay/game_controll.h"
#include "gameplay/game_controller.h"
#include "gameplay/tutorial_manager.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "world/interact.h"

namespace wh {

WH_COMPONENT(HidePlace) {
  t.Field("hidePlaceType", &HidePlace::hidePlaceType)
      .Field("enterPlace", &HidePlace::enterPlace)
      .Field("outPlace", &HidePlace::outPlace)
      .Field("enemyPosition", &HidePlace::enemyPosition)
      .Field("enemyAnimationState", &HidePlace::enemyAnimationState)
      .Field("cameraAnimationName", &HidePlace::cameraAnimationName)
      .Field("clampCameraX", &HidePlace::clampCameraX)
      .Field("clampCameraY", &HidePlace::clampCameraY)
      .Field("hideSound", &HidePlace::hideSound)
      .Field("unhideSound", &HidePlace::unhideSound)
      .Field("hidePlaceAnimation", &HidePlace::hidePlaceAnimation)
      .Field("hidePlaceHideAnimationName", &HidePlace::hidePlaceHideAnimationName)
      .Field("hidePlaceUnhideAnimationName", &HidePlace::hidePlaceUnhideAnimationName)
      .Field("isTutorial", &HidePlace::isTutorial)
      .Op("Interact", &HidePlace::Interact)
      .Op("ExitHidePlace", &HidePlace::ExitHidePlace);
}

namespace {

Button& TorchButton() {
  Ref<Button> b = GameController::Instance->ref_GameControll->torchDisable->GetComponent<Button>();
  return *b;
}

}  // namespace

void HidePlace::Awake() {
  if (GameObject* o = engine().FindWithTag("Player")) player = o->GetComponent<PlayerController>();
}

void HidePlace::Interact() {
  GameController& registry = *GameController::Instance;
  if (isTutorial && PreferencesStore::Get().GetString("TutorialPlayed", "false") == "false")
    TypeRegistry::Call(registry.ref_TutorialManager.require(), "Next");

  // While hidden only things within reach of the hiding place can be used.
  previousRayDistance = registry.ref_Interact->rayDistance;
  // The old reach has to be saved before this line, or the exit would restore 1.
  registry.ref_Interact->rayDistance = 1;
  TorchButton().interactable = false;
  registry.ref_GameControll->TorchEnableDisable(true);

  // Set before Hide(1), so that an enemy watching learns this hiding place.
  player->hidePlace = this;
  player->Hide(1);
  Transform& in = enterPlace->transform;
  player->transform().SetPositionAndRotation(in.position(), in.rotation());

  float heading = in.eulerAngles().y;
  player->clampByY = true;
  // These limits are headings, not offsets: with enterPlace facing 90 and clampCameraX from -40 to
  // 40, the yaw is held between 50 and 130.
  player->clampYaxis = {heading + clampCameraX.x, heading + clampCameraX.y};
  player->clampXaxis = clampCameraY;

  if (hidePlaceAnimation) hidePlaceAnimation->Play(hidePlaceHideAnimationName);
  if (hideSound) Audio::PlayClipAtPoint(hideSound, transform().position());
}

void HidePlace::ExitHidePlace() {
  GameController& registry = *GameController::Instance;
  registry.ref_Interact->rayDistance = previousRayDistance;
  TorchButton().interactable = true;
  registry.ref_GameControll->TorchEnableDisable(false);

  Transform& out = outPlace->transform;
  player->transform().SetPositionAndRotation(out.position(), out.rotation());
  // These are the player's default pitch limits. clampYaxis can keep its old values, since
  // CameraRotation ignores it once clampByY is off.
  player->clampXaxis = {-90, 90};
  player->clampByY = false;
  // HidePlaceExit tests this reference, so clearing it keeps a later "Unhide" press from running
  // the exit again.
  player->hidePlace.reset();
  player->Hide(0);

  if (hidePlaceAnimation) hidePlaceAnimation->Play(hidePlaceUnhideAnimationName);
  if (unhideSound) Audio::PlayClipAtPoint(unhideSound, transform().position());
}

}  // namespace wh
