#pragma once
// Small components the animation tests drive: fields to animate, operations to call.
#include <string>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/animation/animator.h"
#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace wh::test {

class Probe : public Component {
 public:
  float alpha = 0;
  int count = 0;
  bool flag = false;
  std::string text;
  std::vector<double> pingTimes;  // engine time of each Ping
  std::vector<int> hits;
  void Ping();
  void Hit(int v) { hits.push_back(v); }
};

// Stands in for the navigation module's agent: only the registered name and op matter.
class NavMeshAgent : public Component {
 public:
  std::vector<std::string> destinations;
  void MoveTo(GameObject* target) { destinations.push_back(target ? target->name : "<none>"); }
};

inline ClipPtr ClipFrom(const std::string& text) {
  return AnimationClip::Parse(nlohmann::json::parse(text));
}

}  // namespace wh::test
