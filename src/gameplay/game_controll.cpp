/*
 * Drives a play session from scene start through deaths and wake-ups to the endings. Start picks
 * the intro, the objective panel or direct play; OkObjective leads on to the tutorial or to the
 * days screen. A death goes through a chain of timed sequences, WaitKillAnim, WaitFadeAnim,
 * WaitRestart, Respawn and Delay, each starting the next, until lifeCount runs out and GameOver
 * ends it. Update runs beside this and blends the danger sound and hides the UI at a catch. The
 * pause stops the scaled clock that these waits follow.
 */
#include "gameplay/game_controll.h"

#include "actors/enemy.h"
#include "actors/player_controller.h"
#include "gameplay/game_controller.h"
#include "gameplay/sound_manager.h"
#include "gameplay/tutorial_manager.h"
#include "menu/main_menu.h"
#include "platform/audio/audio_listener.h"
#include "platform/bridge/application.h"
#include "platform/bridge/screen.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/cursor_lock.h"
#include "platform/ui/ui_system.h"
#include "services/ad_mediation.h"
#include "services/analytics_service.h"
#include "world/interact.h"
#include "world/inventory.h"

namespace wh {

// Fields and operations are registered under string names. Respawn calls Delay by its name, so a
// rename has to change the registered name and that string together.
WH_COMPONENT(GameControll) {
  t.Field("lifeCount", &GameControll::lifeCount)
      .Field("daysText", &GameControll::daysText)
      .Field("player", &GameControll::player)
      .Field("inventory", &GameControll::inventory)
      .Field("enemy", &GameControll::enemy)
      .Field("playerSpawnPoint", &GameControll::playerSpawnPoint)
      .Field("playerTutorialSpawnPoint1", &GameControll::playerTutorialSpawnPoint1)
      .Field("enemySpawnPoint", &GameControll::enemySpawnPoint)
      .Field("dangerAmbient", &GameControll::dangerAmbient)
      .Field("heartbeat", &GameControll::heartbeat)
      .Field("stingSound", &GameControll::stingSound)
      .Field("pause", &GameControll::pause)
      .Field("hideCursor", &GameControll::hideCursor)
      .Field("fadeScreen", &GameControll::fadeScreen)
      .Field("bloodScreen", &GameControll::bloodScreen)
      .Field("lifesCountScreen", &GameControll::lifesCountScreen)
      .Field("bloodPulsingAnimName", &GameControll::bloodPulsingAnimName)
      .Field("bloodFadeAnimName", &GameControll::bloodFadeAnimName)
      .Field("fadeOutAnimName", &GameControll::fadeOutAnimName)
      .Field("fadeInAnimName", &GameControll::fadeInAnimName)
      .Field("fadeDieAnimName", &GameControll::fadeDieAnimName)
      .Field("fadeHideDieAnimName", &GameControll::fadeHideDieAnimName)
      .Field("gameControllPanel", &GameControll::gameControllPanel)
      .Field("mobileControllPanel", &GameControll::mobileControllPanel)
      .Field("pausePanel", &GameControll::pausePanel)
      .Field("gameOverPanel", &GameControll::gameOverPanel)
      .Field("gameWinPanel", &GameControll::gameWinPanel)
      .Field("volumeSlider", &GameControll::volumeSlider)
      .Field("sensitivitySlider", &GameControll::sensitivitySlider)
      .Field("dropImage", &GameControll::dropImage)
      .Field("standImage", &GameControll::standImage)
      .Field("crouchImage", &GameControll::crouchImage)
      .Field("hidePlaceExitImage", &GameControll::hidePlaceExitImage)
      .Field("interactImage", &GameControll::interactImage)
      .Field("torchLight", &GameControll::torchLight)
      .Field("torchEnable", &GameControll::torchEnable)
      .Field("torchEnable2", &GameControll::torchEnable2)
      .Field("torchDisable", &GameControll::torchDisable)
      .Field("torchDisable2", &GameControll::torchDisable2)
      .Field("canvasToDisable", &GameControll::canvasToDisable)
      .Field("camAnim", &GameControll::camAnim)
      .Field("objectiveMark", &GameControll::objectiveMark)
      .Field("cutscene1", &GameControll::cutscene1)
      .Field("mainObjectivePanel", &GameControll::mainObjectivePanel)
      .Field("objectNamePrinter", &GameControll::objectNamePrinter)
      .Field("DoorStatusPrinter", &GameControll::DoorStatusPrinter)
      .Field("crossPromotionUrl", &GameControll::crossPromotionUrl)
      .Field("settingsSavedNotice", &GameControll::settingsSavedNotice)
      .Op("OkObjective", &GameControll::OkObjective)
      .Op("StartTutorial", &GameControll::StartTutorial)
      .Op("SetObjectsForGameplay", &GameControll::SetObjectsForGameplay)
      .Op("SetObjectsForTutorial", &GameControll::SetObjectsForTutorial)
      .Op("TorchEnableDisable", &GameControll::TorchEnableDisable)
      .Op("AmbientChange", &GameControll::AmbientChange)
      .Op("ControllGame", &GameControll::ControllGame)
      .Op("ConfigureApply", &GameControll::ConfigureApply)
      .Op("ScreenFade", &GameControll::ScreenFade)
      .Op("ScreenBlood", &GameControll::ScreenBlood)
      .Op("Respawn", &GameControll::Respawn)
      .Op("Delay", &GameControll::Delay)
      .Op("PauseGame", &GameControll::PauseGame)
      .Op("PauseSoundOff", &GameControll::PauseSoundOff)
      .Op("PauseSoundOn", &GameControll::PauseSoundOn)
      .Op("GameOver", &GameControll::GameOver)
      .Op("GameWin", &GameControll::GameWin)
      .Op("MainMenuExit", &GameControll::MainMenuExit)
      .Op("OnInterstitialAdClosedEvent", &GameControll::OnInterstitialAdClosedEvent)
      .Op("SniperCrossPromotion", &GameControll::SniperCrossPromotion);
}

namespace {

// The text label on the first child of `c`'s object (the days screen's count).
Text& FirstChildText(const Component& c) {
  // The count is tested before the child is fetched. A missing child and a child without a Text
  // end in the same error, which carries the object's path.
  Transform* child = c.transform().childCount() > 0 ? c.transform().GetChild(0) : nullptr;
  Text* t = child ? child->gameObject()->GetComponent<Text>() : nullptr;
  if (!t)
    throw MissingReferenceError("MissingReference: '" + c.gameObject()->Path() +
                                "' has no first child with a Text");
  return *t;
}

// Copies position and rotation together, so a spawn point also sets which way the placed actor
// faces. The spawn point must be set.
void PlaceAt(Transform& t, const Ref<GameObject>& at) {
  t.SetPositionAndRotation(at->transform.position(), at->transform.rotation());
}

}  // namespace

// ---- start of the scene ----

void GameControll::Start() {
  ref_GameControll = this;
  GameController::Instance->ref_GameControll = this;
  // Leaving through MainMenuExit during a pause keeps the scale at 0; without this line the waits
  // of the new scene would not advance.
  engine().timeScale = 1;
  // First run: the intro plays over a hidden cast. Its CutsceneCallback brings back the player,
  // the canvas and the sound at the end and shows the objective panel. The enemy stays hidden
  // until Respawn.
  if (PreferencesStore::Get().GetString("TutorialPlayed", "false") == "false") {
    GameController::Instance->ref_SoundManager->gameObject()->SetActive(false);
    player->gameObject()->SetActive(false);
    enemy->gameObject()->SetActive(false);
    canvasToDisable->gameObject()->SetActive(false);
    cutscene1->SetActive(true);
    return;
  }
  // Entered without the main menu this run (a scene opened directly): the stored choice.
  int choice = MainMenu::i >= 0 ? MainMenu::i : PreferencesStore::Get().GetInt("LoadGame", 0);
  if (choice == 1) {
    OkObjective();
    return;
  }
  mainObjectivePanel->SetActive(true);
  FreePointer(true);
}

void GameControll::Update() {
  AmbientChange();
  HideUiWhileCaught();
}

// From her grab to the wake-up the player sees her, not the controls: the in-game UI goes at the
// grab and comes back with the wake-up (the panels above it keep their own groups).
void GameControll::HideUiWhileCaught() {
  // States 1, 2 and 4 count as caught. The flag lets the canvas be hidden once per catch:
  // WaitFadeAnim shows it again while the state may still say caught, and without the flag the
  // next frame would hide it once more. Respawn clears the flag after the enemy's reset.
  int state = enemy->catchPlayerState;
  bool held = state == 1 || state == 2 || state == 4;
  if (!held || uiHiddenForCatch_) return;
  uiHiddenForCatch_ = true;
  canvasToDisable->alpha = 0;
  canvasToDisable->interactable = false;
  canvasToDisable->blocksRaycasts = false;
}

// Panels that wait for a button (the objective, the endings) need the pointer; play takes it
// back for looking.
void GameControll::FreePointer(bool free) {
  // A scene without a CursorLock is allowed: freeing still shows the cursor through the lines
  // below, while taking it back then does nothing.
  CursorLock* lock = engine().FindObjectOfType<CursorLock>();
  if (!free) {
    if (lock) lock->Lock();
    return;
  }
  if (lock) lock->Unlock();
  Cursor::visible = true;
  Cursor::lockState = CursorLockMode::None;
}

void GameControll::OnDestroy() {
  // Zero means no listener is registered. The service is looked up rather than taken for granted,
  // and removal is skipped when it is not found.
  if (closedListener_)
    if (auto* ads = engine().findService<AdMediation>())
      ads->onInterstitialAdClosedEvent.RemoveListener(closedListener_);
  closedListener_ = 0;
}

void GameControll::OkObjective() {
  GameController::ClickSound();
  // A missing key reads as "false", so a player who has not finished the tutorial is sent there
  // from the same button.
  if (PreferencesStore::Get().GetString("TutorialPlayed", "false") == "false")
    StartTutorial();
  else
    SetObjectsForGameplay();
  mainObjectivePanel->SetActive(false);
  FreePointer(false);
}

void GameControll::StartTutorial() {
  // The reference is filled by the tutorial manager itself when it wakes, so that must have
  // happened before this call.
  GameController::Instance->ref_TutorialManager->gameObject()->SetActive(true);
  SetObjectsForTutorial();
}

void GameControll::ShowDays() {
  // Shows the number only. The wording beside it is set by the callers after this returns, since
  // it depends on the count.
  lifesCountScreen->gameObject()->SetActive(true);
  lifesCountScreen->Play("LifesCount");
  FirstChildText(*lifesCountScreen).text = std::to_string(lifeCount);
}

void GameControll::SetObjectsForGameplay() {
  objectiveMark->SetActive(true);
  // The player stays locked through the days screen and the wake-up: 3 s in WaitRestart and 4.5 s
  // before Delay, 7.5 s of game time in all. No day is taken here; lifeCount is shown as it
  // stands.
  player->locked = true;
  enemy->gameObject()->SetActive(false);
  pausePanel->SetActive(false);
  fadeScreen->Play("Fade");
  ShowDays();
  daysText->text = "Days left";
  Log::Infof("Days screen: {} {}", lifeCount, daysText->text);
  StartSequence(WaitRestart());
  ApplyStoredSettings();
}

void GameControll::ApplyStoredSettings() {
  // Missing keys give the defaults, which are applied but not stored. A stored value beyond its
  // slider's range (a damaged or hand-edited store) is applied as the slider holds it: a huge
  // sensitivity would turn the look into infinities.
  PreferencesStore& p = PreferencesStore::Get();
  volumeSlider->value = p.HasKey("Volume") ? p.GetFloat("Volume", 1) : 1.f;
  AudioListener::volume = volumeSlider->value;
  sensitivitySlider->value = p.HasKey("Sensitivity") ? p.GetFloat("Sensitivity", 50) : 50.f;
  player->mouseSensetivity = sensitivitySlider->value;
}

// Does at once what the normal start spreads over several waits: no days screen, no wake-up
// animation, and the player is free before the method returns. The enemy is placed and reset but
// left inactive, so she is ready for whoever activates her.
void GameControll::SetObjectsForTutorial() {
  player->locked = true;
  enemy->gameObject()->SetActive(false);
  pausePanel->SetActive(false);
  fadeScreen->Play("Fade");
  ApplyStoredSettings();
  player->clampXaxis = {-90, 90};
  player->clampByY = false;
  player->hidePlace.reset();
  PlaceAt(player->transform(), playerTutorialSpawnPoint1);
  PlaceAt(enemy->transform(), enemySpawnPoint);
  player->locked = false;
  player->lockedMovement = false;
  player->cameraTransform->transform.SetLocalRotation(Quat::identity());
  player->cameraAnimation->Play(player->cameraIdleAnimName);
  enemy->RestartEnemyStats();
  GameController::Instance->ref_Interact->rayDistance = 2.5f;
  ScreenFade(0);
}

// The argument is the torch-off action: the button shown while the torch is lit passes true.
void GameControll::TorchEnableDisable(bool isTorchEnable) {
  // The click sounds on every call, including those made by a cutscene or by WaitFadeAnim rather
  // than by a button.
  GameController::ClickSound();
  // With true the light goes off, the torchEnable pair is hidden and the torchDisable pair shown.
  // The torchEnable pair is therefore the one seen while the torch is lit.
  torchEnable->SetActive(!isTorchEnable);
  torchEnable2->SetActive(!isTorchEnable);
  torchDisable->SetActive(isTorchEnable);
  torchDisable2->SetActive(isTorchEnable);
  torchLight->SetActive(!isTorchEnable);
}

// Danger rises at 0.5 a second and falls at 0.125, so a full rise takes about 2 s and a full fall
// about 8 s. The volume doubles as the danger level for the heartbeat.
void GameControll::AmbientChange() {
  float dt = Time::deltaTime();
  bool sees = enemy->seePlayer;
  if (sees && dangerAmbient->volume < 1.f)
    dangerAmbient->volume += 0.5f * dt;
  else if (!sees && dangerAmbient->volume > 0.f)
    dangerAmbient->volume += -0.125f * dt;
  // The sting needs a fresh sighting and a nearly faded ambient. After full danger the volume must
  // fall from 1 to below 0.1, at least 7.2 s out of her sight, so brief losses of sight do not
  // repeat it.
  if (sees && !enemySawPlayer_ && dangerAmbient->volume < 0.1f && !stingSound.empty())
    dangerAmbient->PlayOneShotNamed(stingSound);
  // Updated after the test above, which compares this frame's sighting with the last one.
  enemySawPlayer_ = sees;
  if (heartbeat) {
    float danger = dangerAmbient->volume;
    // At danger 0.5 the pitch is 1.3, which makes 78 beats a minute; at danger 0 the heartbeat is
    // silent.
    heartbeat->volume = danger;
    heartbeat->pitch = 0.8f + 1.0f * danger;  // from a resting 48 beats a minute to 108
  }
}

// More than one caller may poll the key in a frame, CutsceneCallback among them. The frame number
// lets the first call take the press; a second toggle in the same frame would undo the pause.
void GameControll::ControllGame() {
  long frame = engine().frameCount();
  if (!Input::Get().GetButtonDown("Pause") || pauseKeyFrame_ == frame) return;
  // Esc that closed a panel over the pause panel (the settings) leaves the game paused.
  if (auto* ui = engine().findService<UISystem>(); ui && ui->cancelTakenThisFrame()) return;
  pauseKeyFrame_ = frame;
  PauseGame();
}

void GameControll::ConfigureApply() {
  PreferencesStore& p = PreferencesStore::Get();
  p.SetFloat("Volume", volumeSlider->value);
  p.SetFloat("Sensitivity", sensitivitySlider->value);
  // Both settings are read back from the store, so what is heard and felt is what was saved.
  // Unlike ApplyStoredSettings, this writes the keys.
  AudioListener::volume = p.GetFloat("Volume", 1);
  player->mouseSensetivity = p.GetFloat("Sensitivity", 50);
  if (settingsSavedNotice) {
    settingsSavedNotice->SetActive(true);
    StartSequence(HideSettingsSaved(++settingsSavedShown_));
  }
}

// Real time: the pause holds the scaled clock.
TimedSequence GameControll::HideSettingsSaved(int shown) {
  co_await WaitReal(2);
  // Each notice carries its own number, so an older timer cannot hide a newer notice. Applied at 0
  // s and again at 1.5 s, the first timer wakes at 2 s with 1 against 2 and does nothing; the
  // second hides the notice at 3.5 s.
  if (shown == settingsSavedShown_ && settingsSavedNotice) settingsSavedNotice->SetActive(false);
}

// ---- death, days and the wake-up ----

void GameControll::ScreenFade(int state) {
  switch (state) {
    case 0:
      fadeScreen->Play(fadeOutAnimName);
      break;
    case 1:
      fadeScreen->Play(fadeInAnimName);
      break;
    case 2:
      StartSequence(WaitKillAnim(3));
      break;
    case 3:
      StartSequence(WaitKillAnim(4));
      break;
    default:
      break;
  }
}

void GameControll::ScreenBlood(int state) {
  Log::Info("A");
  // State 1 plays the fade clip and then the pulsing one, state 0 the fade clip alone; other
  // values leave the screen as it is.
  if (state == 1) {
    bloodScreen->Play(bloodFadeAnimName);
    bloodScreen->Play(bloodPulsingAnimName);
  } else if (state == 0) {
    bloodScreen->Play(bloodFadeAnimName);
  }
}

TimedSequence GameControll::WaitKillAnim(float killTime) {
  co_await Wait(killTime);
  fadeScreen->Play(fadeInAnimName);
  // Started before the advert and not tied to its closing: the days screen follows from the clip's
  // length, whether or not an advert is shown.
  StartSequence(WaitFadeAnim(fadeInAnimName));
  if (AdMediation::IsInterstitialAdLoaded()) {
    AdMediation& ads = AdMediation::Get();
    // One listener at a time: a second death before the advert has closed keeps the one already
    // there. The captured reference is checked when the event comes, as this object may be gone by
    // then.
    if (!closedListener_)
      closedListener_ =
          ads.onInterstitialAdClosedEvent.AddListener([self = Ref<GameControll>(this)] {
            if (self) self->OnInterstitialAdClosedEvent();
          });
    AdMediation::ShowInterstitialAd();
  }
}

// The name is taken by value because the sequence outlives the call that starts it; a reference
// could dangle after the wait.
TimedSequence GameControll::WaitFadeAnim(std::string name) {
  co_await Wait(fadeScreen->GetClipLength(name));
  // Undoes HideUiWhileCaught once the fade clip has run its length, for the game over as well as
  // for another day.
  canvasToDisable->alpha = 1;
  canvasToDisable->interactable = true;
  canvasToDisable->blocksRaycasts = true;
  TorchEnableDisable(false);
  // Tested before the count is lowered. With 2 left, a death takes it to 1 and shows "Day left";
  // the next death finds 1 and ends the game, so this method does not bring the count to 0. A game
  // over starts no restart.
  if (lifeCount < 2) {
    GameOver();
    co_return;
  }
  lifeCount -= 1;
  ShowDays();
  daysText->text = lifeCount == 1 ? "Day left" : "Days left";
  Log::Infof("Days screen: {} {}", lifeCount, daysText->text);
  StartSequence(WaitRestart());
}

TimedSequence GameControll::WaitRestart() {
  co_await Wait(3);
  // The days screen goes first, then the world is reset and faded back in.
  lifesCountScreen->gameObject()->SetActive(false);
  Respawn();
}

void GameControll::Respawn() {
  // The torch button is looked up before anything is changed, so a wrong setup throws while the
  // scene is still as it was.
  GameObject* torchOff = torchDisable.require();
  Button* torchButton = torchOff->GetComponent<Button>();
  if (!torchButton)
    throw MissingReferenceError("MissingReference: '" + torchOff->Path() + "' has no Button");
  torchButton->interactable = true;
  // The normal start leaves her inactive, so this is where she enters play. She is then moved to
  // her spawn point and her state is reset.
  enemy->gameObject()->SetActive(true);
  player->clampXaxis = {-90, 90};
  player->clampByY = false;
  // A player caught in a hiding place would otherwise keep its reference and its camera limits
  // after being moved to the spawn point.
  player->hidePlace.reset();
  PlaceAt(player->transform(), playerSpawnPoint);
  PlaceAt(enemy->transform(), enemySpawnPoint);
  player->cameraTransform->transform.SetLocalRotation(Quat::identity());
  player->cameraAnimation->Play("WakeUpAnim");
  enemy->RestartEnemyStats();
  GameController::Instance->ref_Interact->rayDistance = 2.5f;
  ScreenFade(0);
  uiHiddenForCatch_ = false;
  // Respawn does not unlock the player itself; control comes with Delay, 4.5 s after the wake-up
  // animation starts.
  Invoke("Delay", 4.5f);
}

void GameControll::Delay() {
  player->locked = false;
  player->lockedMovement = false;
}

void GameControll::OnInterstitialAdClosedEvent() {
  Log::Error("Interstitial Closed");
  // The listener removes itself after one advert. Setting the number to 0 lets WaitKillAnim
  // register again for the next.
  if (closedListener_)
    AdMediation::Get().onInterstitialAdClosedEvent.RemoveListener(closedListener_);
  closedListener_ = 0;
}

// ---- pause, sound, endings, exit ----

void GameControll::PauseGame() {
  GameController::ClickSound();
  if (pause) {
    pause = false;
    pausePanel->SetActive(false);
    ShowPausePanelAlone(false);
    engine().timeScale = 1;
  } else {
    pause = true;
    // Done before the panel is activated, because a panel under an inactive layer would not be
    // seen.
    ShowPausePanelAlone(true);
    pausePanel->SetActive(true);
    engine().timeScale = 0;
    Cursor::visible = true;
    Cursor::lockState = CursorLockMode::None;
    Log::Info("Pause ");
  }
}

// The panel's layer is shown with its other parts hidden first (so none of them wakes), and
// hidden again before they come back.
void GameControll::ShowPausePanelAlone(bool on) {
  if (!on) {
    if (GameObject* layer = shownForPause_.get()) layer->SetActive(false);
    // Restores only the parts that were active before the pause. The check passes over one
    // destroyed in the meantime.
    for (Ref<GameObject>& o : hiddenForPause_)
      if (o) o->SetActive(true);
    shownForPause_.reset();
    hiddenForPause_.clear();
    return;
  }
  Transform* up = pausePanel->transform.parent();
  GameObject* layer = up ? up->gameObject() : nullptr;
  // In ordinary play the layer is already active and nothing has to be done. A layer already shown
  // for a pause is left alone too, so the record of hidden parts is not overwritten.
  if (!layer || layer->activeSelf() || shownForPause_) return;
  Transform* above = layer->transform.parent();
  // With something hidden further up, showing the layer would not make the panel visible, so
  // nothing is touched.
  if (above && !above->gameObject()->activeInHierarchy()) return;
  for (int i = 0; i < layer->transform.childCount(); ++i) {
    GameObject* child = layer->transform.GetChild(i)->gameObject();
    // Parts that were already inactive are not recorded; otherwise the end of the pause would
    // switch them on.
    if (child == pausePanel.get() || !child->activeSelf()) continue;
    child->SetActive(false);
    hiddenForPause_.emplace_back(child);
  }
  shownForPause_ = layer;
  layer->SetActive(true);
}

void GameControll::PauseSoundOff() {
  // A static flag, not part of this object: within this class only PauseSoundOn clears it, so the
  // two calls belong in pairs.
  AudioListener::pause = true;
}
void GameControll::PauseSoundOn() {
  AudioListener::pause = false;
}

void GameControll::GameOver() {
  AnalyticsService::Get().LogEvent("GameOver");
  // Clears the saved-game flag, as a lost run is not one to continue. The clock keeps running
  // behind the panel.
  PreferencesStore::Get().SetInt("HasSaveGame", 0);
  gameOverPanel->SetActive(true);
  FreePointer(true);
  Log::Info("Game over");
}

void GameControll::GameWin() {
  AnalyticsService::Get().LogEvent("Escaped");
  gameWinPanel->SetActive(true);
  // Player and enemy are taken out of the scene, so no catch can follow the win; GameOver leaves
  // both as they are.
  player->gameObject()->SetActive(false);
  enemy->gameObject()->SetActive(false);
  PreferencesStore::Get().SetInt("HasSaveGame", 0);
  FreePointer(true);
  Log::Info("Escaped");
}

void GameControll::MainMenuExit(int saveGame) {
  GameController::ClickSound();
  // Only 0 and 1 are accepted. Another value, such as 2, plays the click but stores nothing and
  // stays in the scene.
  if (saveGame != 0 && saveGame != 1) return;
  PreferencesStore& p = PreferencesStore::Get();
  p.SetInt("HasSaveGame", saveGame == 1 ? 1 : 0);
  // Stored before the load is asked for, so the next scene finds its name and the saved-game flag
  // in place.
  p.SetString("SceneName", "MainMenu");
  engine().scenes().LoadScene("MainMenu");
}

void GameControll::SniperCrossPromotion() {
  GameController::ClickSound();
  // An unset address is allowed: the button still clicks, and a log line takes the place of
  // opening a page.
  if (crossPromotionUrl.empty()) {
    Log::Info("cross promotion: no store page is set");
    return;
  }
  Application::OpenURL(crossPromotionUrl);
}

}  // namespace wh
