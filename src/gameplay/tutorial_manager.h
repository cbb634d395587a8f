#pragma once
// The first-game tutorial: one instruction screen at a time, moved on by the player's actions
// (reported by the player controller, the interaction ray and the tutorial's hiding place) and
// by the screens' own bindings; most steps wait a moment first. Its end stores "TutorialPlayed"
// and hands over to the gameplay controller's wake-up.
//
// The manager's object is shown by the gameplay controller when the tutorial begins. It must be
// active when the scene loads, so that the manager registers; it then hides itself until shown,
// and its start-up (the start panel, the plate) runs only in games that play the tutorial.
#include <string>
#include <vector>

#include "gameplay/story_refs.h"
#include "platform/core/component.h"

namespace wh {

class TutorialManager : public Component {
 public:
  Ref<GameObject> player;
  Ref<GameObject> playerTutorialSpawnPoint1;
  Ref<GameObject> playerTutorialSpawnPoint2;
  Ref<GameObject> playerTutorialSpawnPoint3;
  std::vector<Ref<GameObject>> tutorialsObjects;
  int index = 0;
  Ref<GameObject> fadeImage;
  Ref<GameObject> tutorialStartPanel;
  Ref<GameObject> tutorialEndPanel;
  Ref<GameObject> joystickText;
  Ref<GameObject> joystickHandle;
  Ref<GameObject> inGameUI;
  std::vector<Ref<GameObject>> trackPadDisableObjects;
  Ref<GameObject> torchEnableText;
  Ref<GameObject> torchDisableText;
  Ref<GameObject> mainCamera;
  Ref<GameObject> tutorialUI;
  Ref<GameObject> trackPad;
  Ref<GameObject> rotateImage;
  Ref<GameObject> plate;
  Ref<GameObject> objectiveMark;
  Ref<GameObject> joystick;
  Ref<GameObject> trackpad;

  void Awake() override;
  void Start() override;  // the start-up

  void Continue();
  void DisableJoystick();
  void Rotate();
  void PickupObjects();
  void HideBed();
  void ShowHintPanel();
  void EndTutorial();
  void Next();
  void TorchEnable();
  void StartGame();

  TimedSequence UpdateTutorial(std::string name);

 private:
  // Shows or hides the screen at `i`; an index past the list is one log line.
  void ShowScreen(int i, bool on);
  void PlacePlayer(const Ref<GameObject>& at, const char* field);
  StoryRefs refs_{this};
};

}  // namespace wh
