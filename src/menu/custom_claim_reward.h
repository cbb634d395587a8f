#pragma once
// The coins of the daily reward calendar: each claimed day adds its prize to the balance.
#include "menu/daily_rewards.h"
#include "platform/core/component.h"

namespace wh {

class CustomClaimReward : public Component {
 public:
  Ref<DailyRewards> ref_DailyRewards;  // the calendar on the same object

  // Coins for a calendar day 1..8; 0 for any other.
  static int Coins(int day);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void GiveReward(int day);

 private:
  int listener_ = 0;
};

}  // namespace wh
