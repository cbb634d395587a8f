#include "actors/trigger_events.h"

#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(TriggerEvents) {
  t.Field("interactEvent", &TriggerEvents::interactEvent)
      .Field("activated", &TriggerEvents::activated)
      .Field("OnSaveEvent", &TriggerEvents::OnSaveEvent)
      .Field("isWinTrigger", &TriggerEvents::isWinTrigger)
      .Op("LoadState", &TriggerEvents::LoadState);
}

void TriggerEvents::LoadState() {
  if (activated) OnSaveEvent.Invoke();
}

}  // namespace wh
