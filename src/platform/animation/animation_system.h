#pragma once
// The animation step of the frame (engine step 6): clips, state machines, timelines and tweens
// of enabled components advance here, in the order they were enabled.
#include <map>
#include <string>
#include <vector>

#include "platform/animation/clip.h"
#include "platform/core/engine.h"

namespace wh {

// A component stepped by the animation step.
class Animated {
 public:
  virtual ~Animated() = default;
  virtual void Animate(float dt, float unscaledDt) = 0;
};

class AnimationSystem : public EngineService {
 public:
  explicit AnimationSystem(Engine& e) : engine_(e) {}
  int order() const override { return 100; }
  void OnAnimate(float dt, float unscaledDt) override;

  // Components join when enabled and leave when disabled.
  void Add(Component* c, Animated* a);
  void Remove(const Animated* a);
  int count() const;

  // assets/animations/NAME.clip.json, read once per engine.
  ClipPtr LoadClip(const std::string& name);

 private:
  struct Entry {
    Component* comp;
    Animated* anim;
  };
  Engine& engine_;
  std::vector<Entry> entries_;
  bool stepping_ = false;
  std::map<std::string, ClipPtr> clips_;
};

}  // namespace wh
