/*
 * Registers the test components' fields and operations under the names that clips, timelines and
 * scene data use, and records when each Ping came.
 */
#include "probe.h"

#include "platform/core/engine.h"

namespace wh::test {

void Probe::Ping() {
  ++count;
  pingTimes.push_back(engine().time());
}

WH_COMPONENT(Probe) {
  t.Field("alpha", &Probe::alpha)
      .Field("count", &Probe::count)
      .Field("flag", &Probe::flag)
      .Field("text", &Probe::text)
      .Op("Ping", &Probe::Ping)
      .Op("Hit", &Probe::Hit);
}

WH_COMPONENT(NavMeshAgent) {
  t.Op("MoveTo", &NavMeshAgent::MoveTo);
}

}  // namespace wh::test
