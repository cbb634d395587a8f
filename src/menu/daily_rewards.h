#pragma once
// The daily reward calendar: eight days of prizes, one claim per local calendar day. Claims on
// following days walk through the eight; after day 8, or after a day without a claim, it starts
// again at day 1. A clock set back never gives a second claim for a day already claimed. The
// panel shows each day's state and the time until the next claim; a claim raises the
// prize-claimed listeners with the 1-based day number.
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace wh {

class DailyRewards : public Component {
 public:
  static constexpr int kDays = 8;
  // Preference keys: the day of the eight last claimed, and the local date of that claim (days
  // since 1970-01-01).
  static constexpr const char* kDayKey = "DailyRewardDay";
  static constexpr const char* kDateKey = "DailyRewardDate";

  std::vector<Ref<GameObject>> days;  // the eight day slots; a child "Check" marks a claimed day
  Ref<Button> claimButton;
  Ref<Text> statusText;
  Color claimedColor{0.22f, 0.36f, 0.25f, 1};
  Color readyColor{0.72f, 0.5f, 0.16f, 1};
  Color waitingColor{0.2f, 0.19f, 0.2f, 1};

  // Seconds since the epoch; tests replace it to move through days.
  std::function<std::time_t()> clock = [] { return std::time(nullptr); };

  using Listener = std::function<void(int day)>;
  int AddPrizeClaimedListener(Listener l);
  void RemovePrizeClaimedListener(int id);

  void Update() override;
  void OnEnable() override;
  // The claim button: the click, then the claim when one is due.
  void ClaimButton();
  // Claims the prize due today; false (nothing changes) when today's is taken.
  bool Claim();

  bool CanClaim() const;
  // The day of the eight that the next claim gives.
  int NextDay() const;
  // Days already claimed in the current run of days (0 after a missed day).
  int ClaimedInRow() const;
  // Seconds until a claim is due (0 when one is).
  long SecondsToNextClaim() const;
  // The status line: "Day 3 is ready to claim" or "Next reward in 05:12:09".
  std::string Status() const;

  // The local date of a moment as days since 1970-01-01.
  static long LocalDay(std::time_t t);

 private:
  void Refresh();
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 1;
};

}  // namespace wh
