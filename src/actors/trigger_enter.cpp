/*
 * Runs three checks in turn when something enters the zone (the tag, the stored flag, the cutscene
 * manager) and starts the cutscene once all of them pass.
 */
#include "actors/trigger_enter.h"

#include "gameplay/cutscene_manager.h"
#include "gameplay/game_controller.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/physics/collider.h"

namespace wh {

WH_COMPONENT(TriggerEnter) {}

void TriggerEnter::OnTriggerEnter(Collider& other) {
  if (other.gameObject()->tag != "Player") return;
  // A missing key reads as "true", so a new store lets the cutscene play.
  if (PreferencesStore::Get().GetString("WifeCutsceneTrigger", "true") != "true") {
    Log::Infof("TriggerEnter on '{}': her cutscene has already been seen", gameObject()->Path());
    return;
  }
  CutsceneManager* cutscenes = GameController::Instance->ref_CutsceneManager;
  if (!cutscenes) {
    Log::Warningf("TriggerEnter on '{}': no cutscene manager registered for the wife's cutscene",
                  gameObject()->Path());
    return;
  }
  cutscenes->WifeCutscene();
  // Not reached without a manager: the zone then stays active for another entry.
  gameObject()->SetActive(false);
}

}  // namespace wh
