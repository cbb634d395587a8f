#include "menu/main_menu.h"

#include "gameplay/game_controller.h"
#include "platform/audio/audio_listener.h"
#include "platform/bridge/application.h"
#include "platform/bridge/screen.h"
#include "platform/core/engine.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(MainMenu) {
  t.Field("levelSceneName", &MainMenu::levelSceneName)
      .Field("continueButton", &MainMenu::continueButton)
      .Field("volumeSlider", &MainMenu::volumeSlider)
      .Field("sensitivitySlider", &MainMenu::sensitivitySlider)
      .Field("mainMenu", &MainMenu::mainMenu)
      .Field("loading", &MainMenu::loading)
      .Op("StartGame", &MainMenu::StartGame)
      .Op("QuitGame", &MainMenu::QuitGame);
}

void MainMenu::Awake() {
  ref_mainmenu = this;
  engine().timeScale = 1;  // a pause left behind by the gameplay scene must not hold the menu
  continueButton->interactable = false;
  PreferencesStore& p = PreferencesStore::Get();
  if (!p.HasKey("Sensitivity")) p.SetFloat("Sensitivity", 50);
  if (sensitivitySlider) sensitivitySlider->value = p.GetFloat("Sensitivity", 50);
  if (!p.HasKey("Volume")) p.SetFloat("Volume", 1);
  AudioListener::volume = p.GetFloat("Volume", 1);
  if (volumeSlider) volumeSlider->value = AudioListener::volume;
  if (p.HasKey("HasSaveGame") && p.GetInt("HasSaveGame", 0) == 1)
    continueButton->interactable = true;
}

void MainMenu::Start() {
  Screen::sleepTimeout = SleepTimeout::NeverSleep;
  GameController::Instance->ref_MainMenu = this;
}

void MainMenu::StartGame(int state) {
  i = state;
  GameController::ClickSound();
  if (state == 0)
    StartSequence(NewGame());
  else if (state == 1)
    StartSequence(ContinueGame());
}

void MainMenu::QuitGame() {
  GameController::ClickSound();
  Application::Quit();
}

TimedSequence MainMenu::NewGame() {
  co_await Wait(2);
  PreferencesStore& p = PreferencesStore::Get();
  p.SetString("SceneName", levelSceneName);
  p.SetInt("LoadGame", 0);
  p.SetInt("ObjectiveNumber", 0);
  p.SetString("WifeCutsceneTrigger", "true");
  p.SetString("HammerPicked", "false");
  loading->SetActive(true);
}

TimedSequence MainMenu::ContinueGame() {
  co_await Wait(2);
  PreferencesStore& p = PreferencesStore::Get();
  p.SetString("SceneName", levelSceneName);
  p.SetInt("LoadGame", 1);
  loading->SetActive(true);
}

}  // namespace wh
