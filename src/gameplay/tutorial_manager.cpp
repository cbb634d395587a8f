/*
 * Runs the tutorial as a row of screens, with index as the cursor into tutorialsObjects. Awake
 * registers the manager and may hide it, Start sets up the opening panels, and the step methods
 * each start UpdateTutorial under a name. The branch for that name does the waiting, moves the
 * player or swaps controls, and brings up the next screen, in several steps through Next. The
 * steps move index without checking which screen is up, so they count on being reported once each
 * and in order. StartGame closes the tutorial and wakes the gameplay.
 */
#include "gameplay/tutorial_manager.h"

#include "gameplay/game_controll.h"
#include "gameplay/game_controller.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "services/analytics_service.h"

namespace wh {

WH_COMPONENT(TutorialManager) {
  t.Field("player", &TutorialManager::player)
      .Field("playerTutorialSpawnPoint1", &TutorialManager::playerTutorialSpawnPoint1)
      .Field("playerTutorialSpawnPoint2", &TutorialManager::playerTutorialSpawnPoint2)
      .Field("playerTutorialSpawnPoint3", &TutorialManager::playerTutorialSpawnPoint3)
      .Field("tutorialsObjects", &TutorialManager::tutorialsObjects)
      .Field("index", &TutorialManager::index)
      .Field("fadeImage", &TutorialManager::fadeImage)
      .Field("tutorialStartPanel", &TutorialManager::tutorialStartPanel)
      .Field("tutorialEndPanel", &TutorialManager::tutorialEndPanel)
      .Field("joystickText", &TutorialManager::joystickText)
      .Field("joystickHandle", &TutorialManager::joystickHandle)
      .Field("inGameUI", &TutorialManager::inGameUI)
      .Field("trackPadDisableObjects", &TutorialManager::trackPadDisableObjects)
      .Field("torchEnableText", &TutorialManager::torchEnableText)
      .Field("torchDisableText", &TutorialManager::torchDisableText)
      .Field("mainCamera", &TutorialManager::mainCamera)
      .Field("tutorialUI", &TutorialManager::tutorialUI)
      .Field("trackPad", &TutorialManager::trackPad)
      .Field("rotateImage", &TutorialManager::rotateImage)
      .Field("plate", &TutorialManager::plate)
      .Field("objectiveMark", &TutorialManager::objectiveMark)
      .Field("joystick", &TutorialManager::joystick)
      .Field("trackpad", &TutorialManager::trackpad)
      .Op("Continue", &TutorialManager::Continue)
      .Op("DisableJoystick", &TutorialManager::DisableJoystick)
      .Op("Rotate", &TutorialManager::Rotate)
      .Op("PickupObjects", &TutorialManager::PickupObjects)
      .Op("HideBed", &TutorialManager::HideBed)
      .Op("ShowHintPanel", &TutorialManager::ShowHintPanel)
      .Op("EndTutorial", &TutorialManager::EndTutorial)
      .Op("Next", &TutorialManager::Next)
      .Op("TorchEnable", &TutorialManager::TorchEnable)
      .Op("StartGame", &TutorialManager::StartGame);
}

void TutorialManager::Awake() {
  GameController* registry = GameController::Instance;
  // Without a GameController the object stays active and unregistered; Start tries the
  // registration again.
  if (!registry) return;
  registry->ref_TutorialManager = this;
  // Woken with the scene, before the gameplay controller has started: wait to be shown.
  GameControll* gc = registry->ref_GameControll;
  // A gameplay controller that has already started leaves the object active, so Start can follow
  // directly.
  if (!gc || !gc->started()) gameObject()->SetActive(false);
}

void TutorialManager::Start() {
  Log::Info("Tutorial_Start");
  AnalyticsService::Get().LogEvent("Tutorial_Start");
  // The trackpad stays hidden until the Joystick step brings it in, and inGameUI until StartGame.
  refs_.Show(trackpad, false, "trackpad");
  if (GameController* registry = GameController::Instance) registry->ref_TutorialManager = this;
  refs_.Show(inGameUI, false, "inGameUI");
  refs_.Show(fadeImage, true, "fadeImage");
  refs_.Show(tutorialStartPanel, true, "tutorialStartPanel");
  refs_.Show(plate, true, "plate");
}

void TutorialManager::ShowScreen(int i, bool on) {
  if (i < 0 || i >= static_cast<int>(tutorialsObjects.size())) {
    // Only the request to show logs, so a step past the end gives one line and not two: with 5
    // screens and index at 5, Next hides 5 silently and then warns about 6.
    if (on)
      Log::Warningf("tutorial: no screen {} (there are {}); the tutorial stays where it is", i,
                    tutorialsObjects.size());
    return;
  }
  if (GameObject* o = tutorialsObjects[i].get()) {
    o->SetActive(on);
    if (on) Log::Infof("tutorial: screen {} of {}", i, tutorialsObjects.size());
  } else
    refs_.Missing("tutorialsObjects[" + std::to_string(i) + "]");
}

void TutorialManager::PlacePlayer(const Ref<GameObject>& at, const char* field) {
  // The player moves only when both references resolve. Otherwise nothing is moved, and the
  // calling step still goes on to its next screen.
  GameObject* p = refs_.Get(player, "player");
  GameObject* spot = refs_.Get(at, field);
  if (p && spot)
    p->transform.SetPositionAndRotation(spot->transform.position(), spot->transform.rotation());
}

// The step methods only start a sequence and return; the waits run out over later frames. This one
// names the single branch that has no wait.
void TutorialManager::Continue() {
  StartSequence(UpdateTutorial("Continue"));
}
void TutorialManager::DisableJoystick() {
  StartSequence(UpdateTutorial("Joystick"));
}
void TutorialManager::Rotate() {
  StartSequence(UpdateTutorial("RotateDelay"));
}
void TutorialManager::PickupObjects() {
  StartSequence(UpdateTutorial("PickupDelay"));
}
void TutorialManager::HideBed() {
  StartSequence(UpdateTutorial("HideBedDelay"));
}
void TutorialManager::ShowHintPanel() {
  StartSequence(UpdateTutorial("ShowHintPanelDelay"));
}
void TutorialManager::EndTutorial() {
  StartSequence(UpdateTutorial("EndTutorialDelay"));
}

// The old screen must be hidden before index moves, because ShowScreen works on the value it is
// given: from index 2 this hides 2, then shows 3. Bindings call it directly, and the delayed steps
// call it after their wait.
void TutorialManager::Next() {
  Log::Info("tutorial: next screen");
  refs_.Show(fadeImage, true, "fadeImage");
  ShowScreen(index, false);
  index += 1;
  ShowScreen(index, true);
}

// Swaps the two torch texts without moving index, so the tutorial does not advance.
void TutorialManager::TorchEnable() {
  refs_.Show(torchEnableText, true, "torchEnableText");
  refs_.Show(torchDisableText, false, "torchDisableText");
}

// Waits are in scaled time: the pause holds the tutorial too.
TimedSequence TutorialManager::UpdateTutorial(std::string name) {
  // The name is held by value: a copy in the coroutine's frame stays valid across the waits, where
  // a reference to the step method's temporary string would not. A name that matches no branch
  // ends the sequence without any effect.
  if (name == "Continue") {
    refs_.Show(fadeImage, true, "fadeImage");
    refs_.Show(tutorialStartPanel, false, "tutorialStartPanel");
    // index is not raised here, so this opens the screen it already points to, number 0 unless the
    // scene data sets another.
    ShowScreen(index, true);
  } else if (name == "Joystick") {
    // index is read and raised only after the wait, so the step builds on whatever value it has a
    // second later.
    co_await Wait(1);
    // A player who walks before pressing Continue goes on with the steps: the start panel must
    // not stay under the next screen.
    refs_.Show(tutorialStartPanel, false, "tutorialStartPanel");
    refs_.Show(joystick, false, "joystick");
    refs_.Show(trackpad, true, "trackpad");
    refs_.Show(rotateImage, true, "rotateImage");
    // This step does not go through Next: index moves without switching off the screen at the old
    // index, and joystickText and joystickHandle are hidden on their own.
    index += 1;
    refs_.Show(joystickText, false, "joystickText");
    refs_.Show(joystickHandle, false, "joystickHandle");
    refs_.Show(fadeImage, true, "fadeImage");
    ShowScreen(index, true);
    refs_.ShowAll(trackPadDisableObjects, false, "trackPadDisableObjects");
  } else if (name == "RotateDelay") {
    co_await Wait(1);
    refs_.Show(rotateImage, false, "rotateImage");
    Next();
    // An identity local rotation drops the turn left by looking around, so the camera lines up
    // with its parent again.
    if (GameObject* cam = refs_.Get(mainCamera, "mainCamera"))
      cam->transform.SetLocalRotation(Quat::identity());
    // From here the trackpad stays off until StartGame shows it again.
    refs_.Show(trackpad, false, "trackpad");
  } else if (name == "PickupDelay") {
    co_await Wait(1);
    // The player is moved before Next, so the new screen opens with the player already at the
    // spot.
    PlacePlayer(playerTutorialSpawnPoint1, "playerTutorialSpawnPoint1");
    Next();
  } else if (name == "HideBedDelay") {
    co_await Wait(1);
    PlacePlayer(playerTutorialSpawnPoint2, "playerTutorialSpawnPoint2");
    Next();
  } else if (name == "ShowHintPanelDelay") {
    // Does the work of Next in two halves. The old screen goes off at once, the player is moved
    // after half a second while neither screen is shown by this step, and the new screen follows
    // half a second later. During both waits index already names the coming screen.
    refs_.Show(fadeImage, true, "fadeImage");
    ShowScreen(index, false);
    index += 1;
    co_await Wait(0.5f);
    PlacePlayer(playerTutorialSpawnPoint3, "playerTutorialSpawnPoint3");
    co_await Wait(0.5f);
    ShowScreen(index, true);
  } else if (name == "EndTutorialDelay") {
    // The longest wait of the steps. Next then opens the following screen; leaving the tutorial is
    // a separate call to StartGame.
    co_await Wait(3);
    Next();
  }
}

void TutorialManager::StartGame() {
  Log::Info("Tutorial_End");
  AnalyticsService::Get().LogEvent("Tutorial_End");
  // Brings back what the tutorial switched off: the joystick, the trackpad and
  // trackPadDisableObjects from the steps, and inGameUI from Start.
  refs_.Show(joystick, true, "joystick");
  refs_.Show(trackpad, true, "trackpad");
  // Stored before the gameplay controller is looked up, so the tutorial counts as played even when
  // none is found and the wake-up below is skipped.
  PreferencesStore::Get().SetString("TutorialPlayed", "true");
  refs_.Show(plate, false, "plate");
  refs_.Show(tutorialUI, false, "tutorialUI");
  refs_.Show(fadeImage, true, "fadeImage");
  refs_.Show(inGameUI, true, "inGameUI");
  refs_.ShowAll(trackPadDisableObjects, true, "trackPadDisableObjects");
  GameControll* gc =
      GameController::Instance ? GameController::Instance->ref_GameControll.get() : nullptr;
  if (!gc) {
    Log::Warning("tutorial: no gameplay controller to start the game");
    return;
  }
  gc->SetObjectsForGameplay();
}

}  // namespace wh
