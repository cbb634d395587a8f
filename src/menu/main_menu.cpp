/*
 * Turns button events into panel swaps, opened pages and game starts. The preferences store is the
 * shared state: settings, coins and start keys are written there, and sliders and labels only show
 * what it holds. Awake fills in missing settings before they are read, OnEnable refreshes the coin
 * label, and Start hands the menu to the GameController. A game start runs as a timed sequence, so
 * the menu keeps running during the delay.
 */
#include "menu/main_menu.h"

#include <algorithm>
#include <limits>

#include "gameplay/game_controller.h"
#include "platform/audio/audio_listener.h"
#include "platform/bridge/application.h"
#include "platform/bridge/screen.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "services/analytics_service.h"

namespace wh {

WH_COMPONENT(MainMenu) {
  t.Field("levelSceneName", &MainMenu::levelSceneName)
      .Field("continueButton", &MainMenu::continueButton)
      .Field("volumeSlider", &MainMenu::volumeSlider)
      .Field("sensitivitySlider", &MainMenu::sensitivitySlider)
      .Field("mainMenu", &MainMenu::mainMenu)
      .Field("selection", &MainMenu::selection)
      .Field("setting", &MainMenu::setting)
      .Field("dailyreward", &MainMenu::dailyreward)
      .Field("loading", &MainMenu::loading)
      .Field("coinsText", &MainMenu::coinsText)
      .Field("PlayBtn", &MainMenu::PlayBtn)
      .Field("BtnsPanel", &MainMenu::BtnsPanel)
      .Field("QuitPanel", &MainMenu::QuitPanel)
      .Field("privacyPolicyUrl", &MainMenu::privacyPolicyUrl)
      .Field("promotedGameUrl", &MainMenu::promotedGameUrl)
      .Op("ButtonClicked", &MainMenu::ButtonClicked)
      .Op("StartGame", &MainMenu::StartGame)
      .Op("QuitGame", &MainMenu::QuitGame)
      .Op("Configure", &MainMenu::Configure)
      .Op("ShowAd", &MainMenu::ShowAd)
      .Op("ReadSettings", &MainMenu::ReadSettings);
}

void MainMenu::Awake() {
  ref_mainmenu = this;
  engine().timeScale = 1;  // a pause left behind by the gameplay scene must not hold the menu
  // Off until the store shows a saved game: "HasSaveGame" must be present and exactly 1.
  continueButton->interactable = false;
  PreferencesStore& p = PreferencesStore::Get();
  if (!p.HasKey("Sensitivity")) p.SetFloat("Sensitivity", 50);
  if (!p.HasKey("Volume")) p.SetFloat("Volume", 1);
  ReadSettings();
  if (p.HasKey("HasSaveGame") && p.GetInt("HasSaveGame", 0) == 1)
    continueButton->interactable = true;
}

// Also after the whole settings panel closes, so that Apply here never stores stale values.
void MainMenu::ReadSettings() {
  PreferencesStore& p = PreferencesStore::Get();
  if (sensitivitySlider) sensitivitySlider->value = p.GetFloat("Sensitivity", 50);
  AudioListener::volume = p.GetFloat("Volume", 1);
  if (volumeSlider) volumeSlider->value = AudioListener::volume;
}

// Runs at every enable, so coins earned while the menu was off show up when it returns.
void MainMenu::OnEnable() {
  if (coinsText) coinsText->text = CoinsLabel(PreferencesStore::Get().GetInt("CoinsAmount", 0));
}

// GameController::Instance must be set by the time this runs.
void MainMenu::Start() {
  Screen::sleepTimeout = SleepTimeout::NeverSleep;
  GameController::Instance->ref_MainMenu = this;
}

// Both objects must be set. Showing comes first, so there is no moment with neither panel active.
void MainMenu::Swap(GameObject* show, GameObject* hide) {
  show->SetActive(true);
  hide->SetActive(false);
}

// Names are matched exactly, case included: "Dailyreward" opens the calendar and
// "dailyrewardClose" closes it. A name that matches nothing only makes the click sound.
void MainMenu::ButtonClicked(std::string btnName) {
  GameController::ClickSound();
  if (btnName == "Next") {
    AnalyticsService::Get().LogEvent("PlayButtonClicked");
    Swap(selection.get(), mainMenu.get());
  } else if (btnName == "SelectionBack") {
    Swap(mainMenu.get(), selection.get());
  } else if (btnName == "Setting") {
    Swap(setting.get(), mainMenu.get());
  } else if (btnName == "SettingClose") {
    Swap(mainMenu.get(), setting.get());
  } else if (btnName == "Dailyreward") {
    Swap(dailyreward.get(), mainMenu.get());
  } else if (btnName == "dailyrewardClose") {
    Swap(mainMenu.get(), dailyreward.get());
  } else if (btnName == "QuitPanel") {
    Swap(QuitPanel.get(), mainMenu.get());
  } else if (btnName == "QuitPanelToMainMenu") {
    Swap(mainMenu.get(), QuitPanel.get());
  } else if (btnName == "Privacy") {
    Application::OpenURL(privacyPolicyUrl);
  } else if (btnName == "FPSPromotion") {
    Application::OpenURL(promotedGameUrl);
  }
}

// The choice is stored in i at once, before the sequence's delay. A state other than 0 or 1 is
// stored too but starts nothing.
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

// Volume takes effect here as well as being stored; the sensitivity is only stored.
void MainMenu::Configure() {
  GameController::ClickSound();
  PreferencesStore& p = PreferencesStore::Get();
  p.SetFloat("Volume", volumeSlider->value);
  p.SetFloat("Sensitivity", sensitivitySlider->value);
  AudioListener::volume = p.GetFloat("Volume", 1);
}

// The sum is made in long long and clamped before it is narrowed, so it cannot wrap: 2147480000 +
// 10000 is held at 2147483647.
int MainMenu::AddCoins(int balance, long long amount) {
  return static_cast<int>(std::clamp<long long>(balance + amount, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

void MainMenu::ShowAd() {
  PreferencesStore& p = PreferencesStore::Get();
  int coins = AddCoins(p.GetInt("CoinsAmount", 0), kCoinsPerVideo);
  p.SetInt("CoinsAmount", coins);
  Log::Infof("coins: {} for a video, {} now", kCoinsPerVideo, coins);
  coinsText->text = CoinsLabel(coins);
}

// Resets the progress that ContinueGame leaves alone: the objective number and the two flags,
// which are stored as the words "true" and "false". The keys must be written before the loading
// object is activated, because SceneLoader reads "SceneName" in its Awake.
TimedSequence MainMenu::NewGame() {
  co_await Wait(kStartDelay);
  PreferencesStore& p = PreferencesStore::Get();
  p.SetString("SceneName", levelSceneName);
  p.SetInt("LoadGame", 0);
  p.SetInt("ObjectiveNumber", 0);
  p.SetString("WifeCutsceneTrigger", "true");
  p.SetString("HammerPicked", "false");
  loading->SetActive(true);
}

// Differs from NewGame in setting "LoadGame" to 1 and keeping the stored objective and flags.
TimedSequence MainMenu::ContinueGame() {
  co_await Wait(kStartDelay);
  PreferencesStore& p = PreferencesStore::Get();
  p.SetString("SceneName", levelSceneName);
  p.SetInt("LoadGame", 1);
  loading->SetActive(true);
}

}  // namespace wh
