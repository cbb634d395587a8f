/*
 * Waits for the analytics store to be checked, then turns collection on and logs a login, and
 * offers ops that log fixed sample events. Start runs AssignDelay as a sequence, which asks the
 * service for its status and yields frame by frame until the callback has answered. The logging
 * ops go straight to the service without looking at analyticsInitialized.
 */
#include "services/analytics_starter.h"

#include <memory>

#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace wh {

// LogEvent is overloaded, so the cast picks the one-string form; the form with a parameter is not
// registered as an op.
WH_COMPONENT(AnalyticsStarter) {
  t.Field("IsLogEnabled", &AnalyticsStarter::IsLogEnabled)
      .Op("InitializeAnalytics", &AnalyticsStarter::InitializeAnalytics)
      .Op("DebugLog", &AnalyticsStarter::DebugLog)
      .Op("LogEvent",
          static_cast<void (AnalyticsStarter::*)(std::string)>(&AnalyticsStarter::LogEvent))
      .Op("AnalyticsLogin", &AnalyticsStarter::AnalyticsLogin)
      .Op("AnalyticsProgress", &AnalyticsStarter::AnalyticsProgress)
      .Op("AnalyticsScore", &AnalyticsStarter::AnalyticsScore)
      .Op("AnalyticsGroupJoin", &AnalyticsStarter::AnalyticsGroupJoin)
      .Op("AnalyticsLevelUp", &AnalyticsStarter::AnalyticsLevelUp)
      .Op("ResetAnalyticsData", &AnalyticsStarter::ResetAnalyticsData);
}

void AnalyticsStarter::Start() {
  StartSequence(AssignDelay());
}

TimedSequence AnalyticsStarter::AssignDelay() {
  co_await Wait(0.1f);
  // Shared, since the sequence may be stopped before the check answers.
  auto done = std::make_shared<bool>(false);
  // The service holds the callback until a later frame, when this component may be gone, so it
  // captures a Ref and not a bare pointer.
  Ref<AnalyticsStarter> self(this);
  // A check asked for in frame 10 is answered at the end of frame 11 at the earliest.
  AnalyticsService::Get().CheckAndFixDependenciesAsync([self, done](DependencyStatus s) {
    *done = true;
    if (self) self->dependencyStatus = s;
  });
  // A loop rather than WaitUntil with a capturing lambda: GCC 12 mishandles that temporary
  // inside a co_await expression (a use after free under the address sanitizer).
  while (!*done) co_await NextFrame();
  // A store locked by another program also reports Available, since its events are only waiting.
  if (dependencyStatus == DependencyStatus::Available) {
    InitializeAnalytics();
  } else {
    Log::Errorf("Could not resolve all analytics dependencies: {}",
                DependencyStatusName(dependencyStatus));
  }
}

// Also an op, so each further call logs another login event.
void AnalyticsStarter::InitializeAnalytics() {
  DebugLog("Enabling data collection.");
  AnalyticsService::Get().SetAnalyticsCollectionEnabled(true);
  DebugLog("Set user properties.");
  analyticsInitialized = true;
  AnalyticsLogin();
}

// The switch silences only these messages; the error in AssignDelay is logged regardless.
void AnalyticsStarter::DebugLog(std::string s) {
  if (IsLogEnabled) Log::Info(s);
}

void AnalyticsStarter::LogEvent(std::string info) {
  AnalyticsService::Get().LogEvent(std::move(info));
}

void AnalyticsStarter::LogEvent(std::string info, std::string paramenterName, int parameterValue) {
  AnalyticsService::Get().LogEvent(std::move(info), std::move(paramenterName), parameterValue);
}

void AnalyticsStarter::AnalyticsLogin() {
  DebugLog(std::string("Logging a login event.") + AnalyticsService::EventLogin);
  AnalyticsService::Get().LogEvent(AnalyticsService::EventLogin);
}

void AnalyticsStarter::AnalyticsProgress() {
  DebugLog("Logging a progress event.");
  // Widening the float keeps its rounding, so the stored value is 0.4000000059604645 and not 0.4.
  AnalyticsService::Get().LogEvent("progress", "percent", static_cast<double>(0.4f));
}

void AnalyticsStarter::AnalyticsScore() {
  DebugLog("Logging a post-score event.");
  AnalyticsService::Get().LogEvent(AnalyticsService::EventPostScore,
                                   AnalyticsService::ParameterScore, 42);
}

void AnalyticsStarter::AnalyticsGroupJoin() {
  DebugLog("Logging a group join event.");
  AnalyticsService::Get().LogEvent(AnalyticsService::EventJoinGroup,
                                   AnalyticsService::ParameterGroupId,
                                   std::string("spoon_welders"));
}

// The parameters become one JSON object with sorted keys:
// {"character":"mrspoon","hit_accuracy":3.140000104904175,"level":5}.
void AnalyticsStarter::AnalyticsLevelUp() {
  DebugLog("Logging a level up event.");
  AnalyticsService::Get().LogEvent(
      AnalyticsService::EventLevelUp,
      {AnalyticsParameter(AnalyticsService::ParameterLevel, 5),
       AnalyticsParameter(AnalyticsService::ParameterCharacter, "mrspoon"),
       AnalyticsParameter("hit_accuracy", static_cast<double>(3.14f))});
}

// Collection stays as it was and no new login is logged, so the new session starts empty.
void AnalyticsStarter::ResetAnalyticsData() {
  DebugLog("Reset analytics data.");
  AnalyticsService::Get().ResetAnalyticsData();
}

}  // namespace wh
