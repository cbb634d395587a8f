/*
 * Follows the component that starts analytics: shortly after it is made it has the dependencies
 * checked, and on a good answer it counts as initialised and logs a login event. On a bad answer
 * it stays unstarted with an error line. Results are read from its fields, from the log and from
 * the names of the stored events, taken from the printed listing. A last test reads the names
 * logged by the ad event component.
 */
#include "services/analytics_starter.h"

#include <fstream>
#include <sstream>

#include "services/ad_event_logs.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

class AnalyticsStarterTest : public EngineTest {
 protected:
  AnalyticsService& analytics() { return engine->service<AnalyticsService>(); }
  // Flushes first, so events that no frame has handed over are listed too. The name is the fourth
  // word: a line such as "1970-01-01 00:00:00.999Z  s  epoch" gives epoch. A name with a space in
  // it would come back cut.
  std::vector<std::string> Stored() {
    analytics().Flush();
    std::vector<std::string> names;
    std::ostringstream out;
    PrintAnalytics(data.path(), 0, out);
    std::istringstream in(out.str());
    std::string line;
    while (std::getline(in, line)) {
      // time (two words), session, name [, parameters]
      std::istringstream w(line);
      std::string date, time, session, name;
      w >> date >> time >> session >> name;
      names.push_back(name);
    }
    return names;
  }
};

TEST_F(AnalyticsStarterTest, StartsAfterTheCheckAndLogsTheLogin) {
  Restart(true);
  analytics().LogEvent("Tutorial_Start");  // before the service has started: kept
  auto* s = Make("Analytics")->AddComponent<AnalyticsStarter>();
  // The start must fall between 0.05 s and 0.15 s after the component is made.
  Seconds(0.05f);
  EXPECT_FALSE(s->analyticsInitialized);
  Seconds(0.1f);
  EXPECT_TRUE(s->analyticsInitialized);
  EXPECT_EQ(s->dependencyStatus, DependencyStatus::Available);
  EXPECT_TRUE(log->Contains("Enabling data collection."));
  EXPECT_TRUE(log->Contains("Set user properties."));
  EXPECT_TRUE(log->Contains(std::string("Logging a login event.") + AnalyticsService::EventLogin));
  // The early event comes first: starting the service neither drops nor reorders it.
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Tutorial_Start", AnalyticsService::EventLogin}));
}

TEST_F(AnalyticsStarterTest, QuietWhenLoggingIsOff) {
  Restart(true);
  auto* s = Make("Analytics")->AddComponent<AnalyticsStarter>();
  // Silences the log lines only. The six events below are stored all the same, while the line
  // count stands still.
  s->IsLogEnabled = false;
  Seconds(0.2f);
  size_t lines = log->lines.size();
  s->AnalyticsProgress();
  s->AnalyticsScore();
  s->AnalyticsGroupJoin();
  s->AnalyticsLevelUp();
  s->LogEvent("Task_1_Start");
  EXPECT_EQ(log->lines.size(), lines);
  EXPECT_FALSE(log->Contains("Enabling data collection."));
  auto names = Stored();
  EXPECT_EQ(names,
            (std::vector<std::string>{
                AnalyticsService::EventLogin, "progress", AnalyticsService::EventPostScore,
                AnalyticsService::EventJoinGroup, AnalyticsService::EventLevelUp, "Task_1_Start"}));
  std::ostringstream out;
  // The last two events are the level-up and Task_1_Start. The digits are those of 3.14f widened
  // to double.
  PrintAnalytics(data.path(), 2, out);
  EXPECT_NE(out.str().find(R"("hit_accuracy":3.140000104904175)"), std::string::npos) << out.str();
}

TEST_F(AnalyticsStarterTest, FailedCheckLeavesItUnstartedWithAnErrorLine) {
  // With a regular file in place of its folder the store cannot be opened, so the check fails.
  std::string blocker = data.path() + "/file";
  std::ofstream(blocker) << "x";
  analytics().SetStorePath(blocker + "/analytics.db");
  auto* s = Make("Analytics")->AddComponent<AnalyticsStarter>();
  Seconds(0.3f);
  EXPECT_FALSE(s->analyticsInitialized);
  EXPECT_EQ(s->dependencyStatus, DependencyStatus::UnavailableOther);
  EXPECT_TRUE(log->Contains("Could not resolve all analytics dependencies: UnavailableOther"));
  s->LogEvent("GameOver");  // callers go on
  Frames(1);
}

TEST_F(AnalyticsStarterTest, AdEventLogs) {
  Restart(true);
  auto* a = Make("AdLogs")->AddComponent<AdEventLogs>();
  a->InterstitialPlay();
  a->ShowBannerAd();
  a->HideBannerAd();
  EXPECT_EQ(Stored(), (std::vector<std::string>{"ShowInterstitial", "ShowBanner", "HideBanner"}));
}

}  // namespace
}  // namespace wh::test
