/*
 * Turns claimed calendar days into coins. While enabled it listens to the DailyRewards on its own
 * object, and each claim reaches GiveReward, which raises the stored balance and rewrites the
 * menu's coin label. Awake has to find the calendar first, since OnEnable subscribes through it.
 */
#include "menu/custom_claim_reward.h"

#include "gameplay/game_controller.h"
#include "menu/main_menu.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(CustomClaimReward) {
  t.Op("GiveReward", &CustomClaimReward::GiveReward);
}

int CustomClaimReward::Coins(int day) {
  static constexpr int kCoins[] = {100, 300, 500, 800, 1000, 1500, 2000, 3000};
  // Days count from 1 and the table from 0: day 3 reads kCoins[2], which is 500.
  return day >= 1 && day <= 8 ? kCoins[day - 1] : 0;
}

void CustomClaimReward::Awake() {
  ref_DailyRewards = GetComponent<DailyRewards>();
}

void CustomClaimReward::OnEnable() {
  listener_ = ref_DailyRewards->AddPrizeClaimedListener([this](int day) { GiveReward(day); });
}

void CustomClaimReward::OnDisable() {
  if (ref_DailyRewards) ref_DailyRewards->RemovePrizeClaimedListener(listener_);
  // The calendar hands out ids from 1 upwards, so 0 stands for no subscription.
  listener_ = 0;
}

void CustomClaimReward::GiveReward(int day) {
  PreferencesStore& p = PreferencesStore::Get();
  int coins = p.GetInt("CoinsAmount", 0);
  if (Coins(day) == 0) return;  // a day outside the calendar changes nothing
  coins = MainMenu::AddCoins(coins, Coins(day));
  p.SetInt("CoinsAmount", coins);
  Log::Infof("coins: {} for day {}, {} now", Coins(day), day, coins);
  GameController::Instance->ref_MainMenu->coinsText->text = MainMenu::CoinsLabel(coins);
}

}  // namespace wh
