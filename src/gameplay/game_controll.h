#pragma once
// The gameplay controller: the start of the gameplay scene (intro, objective panel or a direct
// start), the torch, the danger ambience and the settings; and what follows a catch: the fade,
// the interstitial, the days, the wake-up at the spawn point, the pause, the endings and the exit.
#include <string>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace wh {

class Enemy;
class Inventory;
class PlayerController;

class GameControll : public Component {
 public:
  static inline Ref<GameControll> ref_GameControll;

  int lifeCount = 0;
  Ref<Text> daysText;
  Ref<PlayerController> player;
  Ref<Inventory> inventory;
  Ref<Enemy> enemy;
  Ref<GameObject> playerSpawnPoint;
  Ref<GameObject> playerTutorialSpawnPoint1;
  Ref<GameObject> enemySpawnPoint;
  Ref<AudioSource> dangerAmbient;
  // Optional: a looping heartbeat that grows louder and faster with the danger ambience, and a
  // sting played on the danger source when she catches sight of the player in a calm house.
  Ref<AudioSource> heartbeat;
  std::string stingSound;
  bool pause = false;
  bool enemySawPlayer_ = false;
  bool hideCursor = false;
  Ref<Animation> fadeScreen;
  Ref<Animation> bloodScreen;
  Ref<Animation> lifesCountScreen;
  std::string bloodPulsingAnimName;
  std::string bloodFadeAnimName;
  std::string fadeOutAnimName;
  std::string fadeInAnimName;
  std::string fadeDieAnimName;
  std::string fadeHideDieAnimName;
  Ref<GameObject> gameControllPanel;
  Ref<GameObject> mobileControllPanel;
  Ref<GameObject> pausePanel;
  Ref<GameObject> gameOverPanel;
  Ref<GameObject> gameWinPanel;
  Ref<Slider> volumeSlider;
  Ref<Slider> sensitivitySlider;
  Ref<Image> dropImage;
  Ref<Image> standImage;
  Ref<Image> crouchImage;
  Ref<Image> hidePlaceExitImage;
  Ref<Image> interactImage;
  Ref<GameObject> torchLight;
  Ref<GameObject> torchEnable;
  Ref<GameObject> torchEnable2;
  Ref<GameObject> torchDisable;
  Ref<GameObject> torchDisable2;
  Ref<CanvasGroup> canvasToDisable;
  Ref<Animation> camAnim;
  Ref<GameObject> objectiveMark;
  Ref<GameObject> cutscene1;
  Ref<GameObject> mainObjectivePanel;
  Ref<GameObject> objectNamePrinter;
  Ref<GameObject> DoorStatusPrinter;
  // The store page the promotion button opens.
  std::string crossPromotionUrl;
  // Shown for a moment when Apply has stored the settings.
  Ref<GameObject> settingsSavedNotice;

  void Start() override;   // the start-up decision
  void Update() override;  // AmbientChange, and the in-game UI hidden while she has the player
  void OnDestroy() override;

  void OkObjective();
  void StartTutorial();
  void SetObjectsForGameplay();
  void SetObjectsForTutorial();
  void TorchEnableDisable(bool isTorchEnable);
  void AmbientChange();
  // The pause key: pauses or resumes, once a frame however many listen for it (the HUD's key and
  // a playing cutscene, say).
  void ControllGame();
  void ConfigureApply();

  void ScreenFade(int state);
  void ScreenBlood(int state);
  void Respawn();
  void Delay();
  void PauseGame();
  void PauseSoundOff();
  void PauseSoundOn();
  void GameOver();
  void GameWin();
  void MainMenuExit(int saveGame);
  void OnInterstitialAdClosedEvent();
  void SniperCrossPromotion();

  TimedSequence WaitKillAnim(float killTime);
  TimedSequence WaitFadeAnim(std::string name);
  TimedSequence WaitRestart();
  TimedSequence HideSettingsSaved(int shown);

  bool subscribedToInterstitial() const { return closedListener_ != 0; }

 private:
  void ApplyStoredSettings();
  void ShowDays();
  void HideUiWhileCaught();
  void FreePointer(bool free);
  void ShowPausePanelAlone(bool on);
  EventList::ListenerId closedListener_ = 0;
  long pauseKeyFrame_ = -1;
  // While the intro hides the in-game UI, the pause panel shows alone in it: the UI shown for
  // the pause, and its other parts that were hidden for it.
  Ref<GameObject> shownForPause_;
  std::vector<Ref<GameObject>> hiddenForPause_;
  bool uiHiddenForCatch_ = false;
  int settingsSavedShown_ = 0;
};

}  // namespace wh
