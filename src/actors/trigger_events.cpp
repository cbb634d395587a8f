/*
 * Fires a one-shot zone: entering invokes one event list and marks the zone as used, and LoadState
 * invokes a second list when that mark is set.
 */
#include "actors/trigger_events.h"

#include "gameplay/cutscene_manager.h"
#include "gameplay/game_controller.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/physics/collider.h"

namespace wh {

WH_COMPONENT(TriggerEvents) {
  t.Field("interactEvent", &TriggerEvents::interactEvent)
      .Field("activated", &TriggerEvents::activated)
      .Field("OnSaveEvent", &TriggerEvents::OnSaveEvent)
      .Field("isWinTrigger", &TriggerEvents::isWinTrigger)
      .Op("LoadState", &TriggerEvents::LoadState);
}

void TriggerEvents::OnTriggerEnter(Collider& other) {
  if (other.gameObject()->tag != "Player" || activated) return;
  interactEvent.Invoke();
  // Set before the cutscene manager is looked up, so a win zone without a manager still counts as
  // used.
  activated = true;
  if (!isWinTrigger) return;
  if (CutsceneManager* cutscenes = GameController::Instance->ref_CutsceneManager)
    cutscenes->FinalCutscene();
  else
    Log::Warningf("TriggerEvents on '{}': no cutscene manager registered for the escape",
                  gameObject()->Path());
}

void TriggerEvents::LoadState() {
  // Neither interactEvent nor the final cutscene is run again here.
  if (activated) OnSaveEvent.Invoke();
}

}  // namespace wh
