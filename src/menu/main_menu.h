#pragma once
// The main menu: continue (only with a saved game) and new game, the settings, the character
// selection, the daily reward calendar, coins for a rewarded video, the privacy page and a
// promoted game, and the quit confirmation. Starting a game stores the gameplay scene's name and
// the start choice, then shows the loading screen, whose SceneLoader opens the scene.
#include <string>

#include "platform/core/component.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace wh {

class MainMenu : public Component {
 public:
  static inline Ref<MainMenu> ref_mainmenu;
  // The last start choice: 0 new game, 1 continue; -1 while the menu has not been used this run.
  // Kept across the scene change: the gameplay scene reads it when it starts.
  static inline int i = -1;

  std::string levelSceneName;
  Ref<Button> continueButton;
  Ref<Slider> volumeSlider;       // the settings panel's; the menu works without one
  Ref<Slider> sensitivitySlider;  // likewise
  Ref<GameObject> mainMenu;
  Ref<GameObject> selection;
  Ref<GameObject> setting;
  Ref<GameObject> dailyreward;
  Ref<GameObject> loading;
  Ref<Text> coinsText;
  Ref<GameObject> PlayBtn, BtnsPanel;  // kept for the scene data
  Ref<GameObject> QuitPanel;
  // The pages "Privacy" and "FPSPromotion" open (scene data).
  std::string privacyPolicyUrl;
  std::string promotedGameUrl;

  static constexpr int kCoinsPerVideo = 10000;
  static constexpr float kStartDelay = 2;

  void Awake() override;
  void OnEnable() override;
  void Start() override;

  void ButtonClicked(std::string btnName);
  void StartGame(int state);
  void QuitGame();
  void Configure();
  void ShowAd();
  // The volume and sensitivity sliders from the stored values.
  void ReadSettings();
  // A balance with coins added, held at the largest number the store keeps.
  static int AddCoins(int balance, long long amount);
  // The balance as the label shows it.
  static std::string CoinsLabel(int coins) { return "Coins : " + std::to_string(coins); }

  TimedSequence NewGame();
  TimedSequence ContinueGame();

 private:
  void Swap(GameObject* show, GameObject* hide);
};

}  // namespace wh
