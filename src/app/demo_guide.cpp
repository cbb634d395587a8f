// The headless demo's narrator: says every few seconds what the engine is running, so a run
// without a window shows what it does.
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace wh {

class DemoGuide : public Component {
 public:
  float interval = 5;
  std::string greeting = "demo: the house is quiet";
  void Start() override {
    Log::Info(greeting);
    InvokeRepeating("Report", interval, interval);
  }
  void Report() {
    Log::Infof("demo: {:.0f} s, frame {}, {} objects, {} sequences and {} delayed calls waiting",
               engine().time(), engine().frameCount(), engine().objectCount(),
               engine().scheduler().sequenceCount(), engine().scheduler().delayedCount());
  }
};

// Turns its object at a steady rate: something visibly alive in the demo.
class Spinner : public Component {
 public:
  Vec3 degreesPerSecond{0, 45, 0};
  void Update() override { transform().Rotate(degreesPerSecond * engine().deltaTime()); }
};

WH_COMPONENT(DemoGuide) {
  t.Field("interval", &DemoGuide::interval)
      .Field("greeting", &DemoGuide::greeting)
      .Op("Report", &DemoGuide::Report);
}
WH_COMPONENT(Spinner) {
  t.Field("degreesPerSecond", &Spinner::degreesPerSecond);
}

}  // namespace wh
