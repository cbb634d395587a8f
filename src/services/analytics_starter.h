#pragma once
// Starts the analytics service: a short wait, the dependency check, then data collection and the
// login event. The sample operations stay available for scene bindings.
#include <string>

#include "platform/core/component.h"
#include "services/analytics_service.h"

namespace wh {

class AnalyticsStarter : public Component {
 public:
  DependencyStatus dependencyStatus = DependencyStatus::UnavailableOther;
  bool analyticsInitialized = false;
  bool IsLogEnabled = true;

  void Start() override;
  TimedSequence AssignDelay();
  void InitializeAnalytics();
  void DebugLog(std::string s);
  void LogEvent(std::string info);
  void LogEvent(std::string info, std::string paramenterName, int parameterValue);
  void AnalyticsLogin();
  void AnalyticsProgress();
  void AnalyticsScore();
  void AnalyticsGroupJoin();
  void AnalyticsLevelUp();
  void ResetAnalyticsData();
};

}  // namespace wh
