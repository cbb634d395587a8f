// The daily reward calendar and its coins, with the clock moved by the test.
#include "menu/daily_rewards.h"
#include "menu/custom_claim_reward.h"
#include "menu/menu_fixture.h"

namespace wh::test {
namespace {

// Noon of a local date, `days` after 2026-03-02.
std::time_t Noon(int days, int hour = 12) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 2;
  // Days past the end of March are fine, since mktime normalises the date: 30 days on gives 32
  // March, read as 1 April.
  tm.tm_mday = 2 + days;
  tm.tm_hour = hour;
  // Minus one lets mktime decide whether summer time applies, so the hour stays the local
  // wall-clock hour.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// The index is the day itself; 0, 9 and -1 lie outside the calendar and must give 0 coins.
TEST(DailyRewardCoins, TheTableForDaysOneToEight) {
  const int coins[] = {0, 100, 300, 500, 800, 1000, 1500, 2000, 3000, 0};
  for (int d = 0; d <= 9; ++d) EXPECT_EQ(CustomClaimReward::Coins(d), coins[d]) << d;
  EXPECT_EQ(CustomClaimReward::Coins(-1), 0);
}

class DailyTest : public MenuTest {
 protected:
  // The clock can only be replaced once the scene has created the component, and before the tap
  // that shows the panel. The lambda reads `now` on each call, so a test moves time by assigning
  // it; Frames(1) then lets the panel catch up.
  void OpenCalendar(std::time_t start) {
    now = start;
    Open();
    cal = Obj("UI/DailyRewards")->GetComponent<DailyRewards>();
    cal->clock = [this] { return now; };
    Tap("UI/MainMenu/Panel/Dailyreward");
    ASSERT_TRUE(Shown("UI/DailyRewards"));
  }
  // -1 means no balance was ever stored, which differs from a stored 0.
  int Coins() { return engine->prefs().GetInt("CoinsAmount", -1); }
  std::string Status() { return Obj("UI/DailyRewards/Frame/Status")->GetComponent<Text>()->text; }
  bool Claimed(int day) {
    return Shown("UI/DailyRewards/Frame/Day" + std::to_string(day) + "/Check");
  }
  std::time_t now = 0;
  DailyRewards* cal = nullptr;
};

TEST_F(DailyTest, AWeekOfClaimsWalksThroughTheDays) {
  OpenCalendar(Noon(0));
  EXPECT_EQ(Status(), "Day 1 is ready to claim");
  int total = 0;
  for (int d = 1; d <= 8; ++d) {
    // Day 1 is claimed at 10:00 and day 8 at 17:00, so successive claims are 25 hours apart but
    // still on consecutive dates.
    now = Noon(d - 1, 9 + d);
    Frames(1);
    ASSERT_TRUE(cal->CanClaim()) << d;
    EXPECT_EQ(cal->NextDay(), d);
    int rewards = audio().PlayedCount("reward");
    Tap("UI/DailyRewards/Frame/Claim");
    total += CustomClaimReward::Coins(d);
    EXPECT_EQ(Coins(), total) << d;
    EXPECT_EQ(CoinsShown(), "Coins : " + std::to_string(total));
    EXPECT_EQ(audio().PlayedCount("reward"), rewards + 1);
    EXPECT_TRUE(Claimed(d));
    // Once a day: the button is off until the next local midnight.
    EXPECT_FALSE(cal->Claim());
    Frames(1);
    EXPECT_FALSE(ButtonAt("UI/DailyRewards/Frame/Claim")->interactable);
  }
  EXPECT_EQ(total, 9200);
  // After the eighth day the calendar starts again at day 1.
  now = Noon(8);
  Frames(1);
  EXPECT_EQ(cal->NextDay(), 1);
  EXPECT_FALSE(Claimed(1));
}

TEST_F(DailyTest, TheNextClaimComesAfterLocalMidnight) {
  // Claimed at 23:00, so the next claim opens after one hour: the local date counts, not 24
  // elapsed hours.
  OpenCalendar(Noon(0, 23));
  ASSERT_TRUE(cal->Claim());
  now += 59 * 60;  // 23:59
  Frames(1);
  EXPECT_FALSE(cal->CanClaim());
  EXPECT_EQ(cal->SecondsToNextClaim(), 60);
  EXPECT_EQ(Status(), "Next reward in 00:01:00");
  now += 60;  // midnight
  Frames(1);
  EXPECT_TRUE(cal->CanClaim());
  EXPECT_EQ(cal->NextDay(), 2);
  EXPECT_EQ(Status(), "Day 2 is ready to claim");
}

TEST_F(DailyTest, AMissedDayStartsAgainAtDayOne) {
  OpenCalendar(Noon(0));
  cal->Claim();
  now = Noon(1);
  cal->Claim();
  now = Noon(2);
  cal->Claim();
  // 100 + 300 + 500 for days 1 to 3.
  EXPECT_EQ(Coins(), 900);
  now = Noon(4);  // day 3 of the calendar was missed
  Frames(1);
  EXPECT_EQ(cal->NextDay(), 1);
  EXPECT_FALSE(Claimed(1));
  cal->Claim();
  EXPECT_EQ(Coins(), 1000);
  // The stored day is the one last claimed, not the next one due.
  EXPECT_EQ(engine->prefs().GetInt(DailyRewards::kDayKey, -1), 1);
}

TEST_F(DailyTest, AClockSetBackNeverGivesASecondClaim) {
  OpenCalendar(Noon(5));
  ASSERT_TRUE(cal->Claim());
  for (int back : {0, 1, 3}) {
    // 08:00 on the claim's own date, then one and three dates earlier, all before the noon claim.
    now = Noon(5 - back, 8);
    EXPECT_FALSE(cal->Claim()) << back;
    Frames(1);
    EXPECT_FALSE(ButtonAt("UI/DailyRewards/Frame/Claim")->interactable);
  }
  EXPECT_EQ(Coins(), 100);
  // The wait runs to the day after the claim.
  now = Noon(3, 12);
  // Twelve hours to the first midnight, then two whole days: 216000 seconds.
  EXPECT_EQ(cal->SecondsToNextClaim(), 12 * 3600 + 2 * 86400);
  now = Noon(6);
  EXPECT_TRUE(cal->Claim());
  // The run goes on with day 2, so 300 joins the first 100.
  EXPECT_EQ(Coins(), 400);
}

// Day 5 claimed with 40 coins makes 1040; a day outside the calendar changes nothing.
TEST_F(DailyTest, GiveRewardAddsTheDaysCoins) {
  engine->prefs().SetInt("CoinsAmount", 40);
  OpenCalendar(Noon(0));
  auto* reward = Obj("UI/DailyRewards")->GetComponent<CustomClaimReward>();
  reward->GiveReward(5);
  EXPECT_EQ(Coins(), 1040);
  EXPECT_EQ(CoinsShown(), "Coins : 1040");
  reward->GiveReward(9);
  reward->GiveReward(0);
  EXPECT_EQ(Coins(), 1040);
}

TEST_F(DailyTest, OnlyAnEnabledRewardIsPaid) {
  OpenCalendar(Noon(0));
  Obj("UI/DailyRewards")->GetComponent<CustomClaimReward>()->SetEnabled(false);
  EXPECT_TRUE(cal->Claim());
  // The claim itself succeeds, yet the balance key is never written.
  EXPECT_EQ(Coins(), -1);
  Tap("UI/DailyRewards/Frame/Close");
  EXPECT_TRUE(Shown("UI/MainMenu"));
  EXPECT_FALSE(Shown("UI/DailyRewards"));
}

}  // namespace
}  // namespace wh::test
