/*
 * Derives the whole calendar from two stored numbers, the last claimed day and the local date of
 * that claim, so nothing has to run while the game is closed. CanClaim, ClaimedInRow and NextDay
 * work the state out afresh on each call; Claim writes both numbers, then tells the listeners and
 * redraws. Refresh also runs every frame, which keeps the countdown moving and opens the claim
 * when midnight passes.
 */
#include "menu/daily_rewards.h"

#include <fmt/format.h>

#include <algorithm>

#include "gameplay/game_controller.h"
#include "gameplay/sound_manager.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/ui/image.h"

namespace wh {

WH_COMPONENT(DailyRewards) {
  t.Field("days", &DailyRewards::days)
      .Field("claimButton", &DailyRewards::claimButton)
      .Field("statusText", &DailyRewards::statusText)
      .Field("claimedColor", &DailyRewards::claimedColor)
      .Field("readyColor", &DailyRewards::readyColor)
      .Field("waitingColor", &DailyRewards::waitingColor)
      .Op("ClaimButton", &DailyRewards::ClaimButton);
}

namespace {
// Days from 1970-01-01 to a civil date (proleptic Gregorian).
long DaysFromCivil(long y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February therefore
  // belong to the year before.
  y -= m <= 2;
  // Integer division cuts toward zero, so negative years are shifted by 399 to round down.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 +
  // 135080 - 719468 is 0.
  return era * 146097 + static_cast<long>(doe) - 719468;
}
}  // namespace

// Goes through local time so that the day number changes at the player's midnight. tm_year counts
// from 1900 and tm_mon from 0, hence the two corrections.
long DailyRewards::LocalDay(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return DaysFromCivil(tm.tm_year + 1900L, static_cast<unsigned>(tm.tm_mon + 1),
                       static_cast<unsigned>(tm.tm_mday));
}

int DailyRewards::AddPrizeClaimedListener(Listener l) {
  listeners_.emplace_back(nextListener_, std::move(l));
  return nextListener_++;
}

void DailyRewards::RemovePrizeClaimedListener(int id) {
  std::erase_if(listeners_, [&](auto& e) { return e.first == id; });
}

bool DailyRewards::CanClaim() const {
  PreferencesStore& p = PreferencesStore::Get();
  if (!p.HasKey(kDateKey)) return true;
  return LocalDay(clock()) > p.GetInt(kDateKey, 0);
}

// With day 3 claimed on date 100, date 101 still returns 3 and the next claim is day 4, while date
// 102 returns 0 and the row restarts at day 1.
int DailyRewards::ClaimedInRow() const {
  PreferencesStore& p = PreferencesStore::Get();
  if (!p.HasKey(kDateKey)) return 0;
  long today = LocalDay(clock()), last = p.GetInt(kDateKey, 0);
  int day = std::clamp(p.GetInt(kDayKey, 0), 0, kDays);
  if (today <= last) return day;                     // claimed today (or the clock went back)
  if (today == last + 1 && day < kDays) return day;  // the row goes on
  return 0;                                          // a missed day, or all eight done
}

int DailyRewards::NextDay() const {
  // Right after day 8 is claimed the row is 8 until midnight; the cap keeps the result at 8
  // instead of 9.
  return std::min(ClaimedInRow(), kDays - 1) + 1;
}

long DailyRewards::SecondsToNextClaim() const {
  if (CanClaim()) return 0;
  std::time_t now = clock();
  std::tm tm{};
  localtime_r(&now, &tm);
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  // mktime carries an overflowing day into the next month, and tm_isdst of -1 makes it work out
  // daylight saving itself, so days of 23 or 25 hours count correctly.
  tm.tm_mday += 1;
  tm.tm_isdst = -1;
  long toMidnight = static_cast<long>(std::difftime(std::mktime(&tm), now));
  // A clock set back waits for the day after the last claim.
  long behind = PreferencesStore::Get().GetInt(kDateKey, 0) - LocalDay(now);
  // If the last claim is on date 100 and the clock says 98, midnight only reaches 99, so two more
  // days are added to get to 101.
  return std::max(0L, toMidnight) + std::max(0L, behind) * 86400;
}

std::string DailyRewards::Status() const {
  if (CanClaim()) return fmt::format("Day {} is ready to claim", NextDay());
  long s = SecondsToNextClaim();
  return fmt::format("Next reward in {:02}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

bool DailyRewards::Claim() {
  if (!CanClaim()) return false;
  // Taken before the writes below, because NextDay reads the same two keys. Both are stored before
  // the listeners run, so a listener that asks finds the day claimed.
  int day = NextDay();
  PreferencesStore& p = PreferencesStore::Get();
  p.SetInt(kDayKey, day);
  p.SetInt(kDateKey, static_cast<int>(LocalDay(clock())));
  Log::Infof("daily reward: day {} claimed", day);
  if (GameController* r = GameController::Instance.get(); r && r->ref_SoundManager)
    r->ref_SoundManager->PlayRewardSound();
  auto listeners = listeners_;  // a listener may unsubscribe itself
  for (auto& [id, l] : listeners) l(day);
  Refresh();
  return true;
}

void DailyRewards::ClaimButton() {
  GameController::ClickSound();
  Claim();
}

void DailyRewards::OnEnable() {
  Refresh();
}

void DailyRewards::Update() {
  Refresh();
}

void DailyRewards::Refresh() {
  bool ready = CanClaim();
  int claimed = ClaimedInRow(), next = NextDay();
  for (int d = 0; d < static_cast<int>(days.size()); ++d) {
    GameObject* slot = days[d].get();
    if (!slot) continue;
    // Slots count from 0 and days from 1: with two days claimed and a claim due, slots 0 and 1 are
    // done and slot 2 is the ready one.
    bool done = d < claimed;
    if (auto* img = slot->GetComponent<Image>())
      img->color = done ? claimedColor : (ready && d + 1 == next) ? readyColor : waitingColor;
    if (GameObject* check = slot->Find("Check")) check->SetActive(done);
  }
  if (claimButton) claimButton->interactable = ready;
  if (statusText) statusText->text = Status();
}

}  // namespace wh
