/*
 * Casts a ray each step, keeps what it hits as the target and updates the on-screen hints before
 * it looks at the button. A press goes to the first matching component. Items end up in the
 * Inventory, whose CurrentItemID then decides which locks and locked doors give way. A collectable
 * also writes preferences, marks its button in the inventory panel and may move the objective and
 * show an interstitial.
 */
#include "world/interact.h"

#include "actors/enemy.h"
#include "actors/enemy_call.h"
#include "actors/player_controller.h"
#include "gameplay/cutscene_manager.h"
#include "gameplay/game_controll.h"
#include "gameplay/game_controller.h"
#include "gameplay/hint_manager.h"
#include "gameplay/tutorial_manager.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/render/outline_highlight.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "save/object_save_id.h"
#include "services/ad_mediation.h"
#include "world/cage_mover.h"
#include "world/door.h"
#include "world/door_siders.h"
#include "world/interact_call_event.h"
#include "world/interactive_object_name.h"
#include "world/inventory.h"
#include "world/inventory_panel.h"
#include "world/item.h"
#include "world/items_database.h"
#include "world/lock.h"
#include "world/objects_to_enable.h"

namespace wh {

WH_COMPONENT(Interact) {
  t.Field("rayDistance", &Interact::rayDistance)
      .Field("interactLayers", &Interact::interactLayers)
      .Field("interactTag", &Interact::interactTag)
      .Field("inventory", &Interact::inventory)
      .Field("interactButton", &Interact::interactButton)
      .Field("inventoryPanel", &Interact::inventoryPanel)
      .Field("interactPanel", &Interact::interactPanel)
      .Field("policeManAC", &Interact::policeManAC)
      .Op("PlayAd", &Interact::PlayAd)
      .Op("OnInterstitialAdClosedEvent", &Interact::OnInterstitialAdClosedEvent)
      .Op("DestroyPoliceMan", &Interact::DestroyPoliceMan);
}

namespace {

// The first pick-up of each collectable, by its save id: the task it ticks, the objective it
// moves to and whether an interstitial is offered. The hammer (8) has its own rule.
struct PickUpStep {
  int objectID, task, objective;
  bool ad;
};
// Row {5, 4, 5, true} reads: save id 5 ticks task 4, sets objective 5 and offers an interstitial.
// Each id has one row, so the order is free, and an id without a row changes nothing.
constexpr PickUpStep kPickUpSteps[] = {
    {0, 2, 3, false},   {1, 6, 7, true}, {2, 8, 9, true},  {3, 10, 11, true},
    {4, 14, 15, false}, {5, 4, 5, true}, {6, 7, 8, false}, {7, 13, 14, false},
};
constexpr int kHammer = 8;

PreferencesStore& Prefs() {
  return PreferencesStore::Get();
}

// Scene references may be left unset; those are skipped.
void Show(const Ref<GameObject>& o, bool on) {
  if (o) o->SetActive(on);
}

}  // namespace

void Interact::Awake() {
  GameController::Instance->ref_Interact = this;
}

void Interact::Start() {
  if (inventory)
    player = inventory->GetComponent<PlayerController>();
  else
    Log::Warningf("interact: '{}' has no inventory; items, locks and keys cannot be used",
                  gameObject()->Path());
}

void Interact::Update() {
  Step();
}

void Interact::OnDestroy() {
  // The ad service is looked up and may be absent during teardown, in which case there is nothing
  // to detach from.
  if (closedListener_)
    if (auto* ads = engine().findService<AdMediation>())
      ads->onInterstitialAdClosedEvent.RemoveListener(closedListener_);
  closedListener_ = 0;
}

GameObject* Interact::RayCastCheck() {
  RaycastHit hit;
  if (!Physics::Raycast(transform().position(), transform().forward(), hit, rayDistance,
                        interactLayers))
    return nullptr;
  // Whatever the ray meets first hides what lies behind it.
  GameObject* o = hit.gameObject.get();
  return o && o->CompareTag(interactTag) ? o : nullptr;
}

// The name and the door status are hidden as well, or the last target's text would stay on screen
// after the player looks away.
void Interact::NoTarget() {
  if (interactButton) interactButton->SetEnabled(false);
  Show(interactPanel, false);
  if (GameControll* gc = GameController::Instance->ref_GameControll) {
    Show(gc->objectNamePrinter, false);
    Show(gc->DoorStatusPrinter, false);
  }
}

void Interact::Step() {
  // Renewed before any use, so the step does not work with a pointer left from an earlier frame.
  target_ = RayCastCheck();
  if (!target_) {
    NoTarget();
    return;
  }
  // Everything from here to the button test happens on looking alone, so a glance can advance the
  // story or reveal objects without a press.
  SetInteractiveObjectName();
  if (interactButton) interactButton->SetEnabled(true);
  if (auto* reveal = target_->GetComponent<ObjectsToEnable>()) reveal->EnableObjects();
  HighlightKey();
  if (!Input::Get().GetButtonDown("Interact")) return;
  // The first of these the target has decides what the press does. Without a hand (named at
  // start) items, locks and doors do nothing.
  if (auto* own = target_->GetComponent<InteractCallEvent>())
    own->interactEvent.Invoke();
  else if (auto* item = target_->GetComponent<Item>())
    PickUp(*item);
  else if (auto* lock = target_->GetComponent<Lock>())
    UseLock(*lock);
  else if (auto* side = target_->GetComponent<DoorSiders>())
    UseDoor(*side);
  else if (auto* cage = target_->GetComponent<CageMover>())
    cage->MoveCage();
}

void Interact::SetInteractiveObjectName() {
  // Object 301 counts only while the objective is 5. A missing value is read as 5 too, so the
  // glance also advances a game that has no objective stored.
  if (const ObjectSaveID* id = target_->GetComponent<ObjectSaveID>()) {
    if (id->objectID == 301 && Prefs().GetInt("ObjectiveNumber", 5) == 5)
      AdvanceObjective(5, 6);
    else if (id->objectID == 302)
      AdvanceObjective(11, 12);  // on every frame it is looked at
  }
  // A target without a name leaves the previous one printed.
  if (auto* name = target_->GetComponent<InteractiveObjectName>()) name->PrintObjectName();
}

void Interact::HighlightKey() {
  // The outline is just turned on here; Inventory turns it off when a held object is put away or
  // dropped.
  if (auto* outline = target_->GetComponent<OutlineHighlight>()) outline->SetEnabled(true);
}

void Interact::PickUp(Item& item) {
  if (!inventory) return;
  int id = item.itemID;
  GameObject* picked = target_;
  Audio::PlayClipAtPoint(item.pickupSound, transform().position());
  Log::Infof("interact: picked up '{}'", item.itemName);
  if (item.itemName == "TutorialPlate")
    if (TutorialManager* tutorial = GameController::Instance->ref_TutorialManager) tutorial->Next();
  Inventory& hand = *inventory;
  // A collectable's id is also its entry in the database and its button in the panel. One the
  // database does not have is still taken into the hand (which names the fault).
  auto& entries = hand.database->Items;
  // With 9 entries, ids 0 to 8 pass; other ids skip the saving and the panel but still reach the
  // hand below.
  if (item.adInInventory && id >= 0 && id < static_cast<int>(entries.size())) {
    entries[id].isWeaponAdd = true;
    // This stored "true" is what InventoryPanel checks before it hands the item out again.
    Prefs().SetString(entries[id].name, "true");
    if (InventoryPanel* panel =
            inventoryPanel ? inventoryPanel->GetComponent<InventoryPanel>() : nullptr)
      panel->MarkCollected(id);
    else
      Log::Warningf("interact: no inventory panel to keep '{}' in", item.itemName);
  }
  if (item.adInInventory) {
    if (auto* call = picked->GetComponent<EnemyCall>(); call && call->enemy) call->CallEnemy();
    if (!item.objectiveShown) {
      // Set before the story step, so taking the same item again repeats neither the task nor the
      // interstitial.
      item.objectiveShown = true;
      UpdateObjective(item);
    }
    // Item 1 also triggers the policeman's animator and schedules his removal. The call goes by
    // name, so the text must match the operation registered at the top.
    if (id == 1 && policeManAC) {
      policeManAC->SetTrigger("IdleTrigger");
      Invoke("DestroyPoliceMan", 6);
    }
  }
  // A plain item skips the collectable blocks and comes straight here. What the hand held before
  // is put away or dropped inside AddItem.
  hand.AddItem(id, picked);
}

void Interact::UpdateObjective(Item& item) {
  const ObjectSaveID* save = item.GetComponent<ObjectSaveID>();
  if (!save) return;
  if (save->objectID == kHammer) {
    TickTask(1);
    // Read before the write below replaces it: a stored 1, or nothing at all (read as 0), becomes
    // 2.
    int before = Prefs().GetInt("ObjectiveNumber", 0);
    Prefs().SetString("HammerPicked", "true");
    PlayAd();
    // Picked up while already at objective 3, the chain stays there.
    Prefs().SetInt("ObjectiveNumber", before == 3 ? 3 : 2);
    RefreshObjective();
    return;
  }
  for (const PickUpStep& step : kPickUpSteps) {
    if (step.objectID != save->objectID) continue;
    TickTask(step.task);
    Prefs().SetInt("ObjectiveNumber", step.objective);
    if (step.ad) PlayAd();
    RefreshObjective();
    return;
  }
}

void Interact::UseLock(Lock& lock) {
  if (!inventory) return;
  Inventory& hand = *inventory;
  // An empty hand has id -1, so it fails at a lock whose `needItem` is 0 or more. A lock that is
  // already open costs the player no item.
  if (hand.CurrentItemID != lock.needItem || lock.isOpen) return;
  // RemoveItem leaves the current hand anchor as it was, so the animation below still plays on the
  // hand that held the item.
  if (lock.removeAfterOpen) hand.RemoveItem();
  if (lock.playItemAnim) {
    hand.PlayItemAnim(lock.itemAnimation);
    const ObjectSaveID* save = lock.GetComponent<ObjectSaveID>();
    // -1 stands for a lock without a save id and matches neither story lock. Cutscenes hang on
    // `playItemAnim`: with it false, locks 301 and 302 start none.
    int story = save ? save->objectID : -1;
    if (story == 301 || story == 302) {
      CutsceneManager* cutscenes = GameController::Instance->ref_CutsceneManager;
      if (!cutscenes)
        Log::Warningf("interact: no cutscene manager for the lock '{}'", lock.gameObject()->Path());
      else if (story == 301)
        cutscenes->PoliceCutscene();
      else
        cutscenes->KidCutscene();
    }
  }
  // Reached with or without an animation or cutscene, so a missing cutscene manager does not keep
  // the lock shut.
  lock.UnlockLock();
}

void Interact::UseDoor(DoorSiders& side) {
  if (!inventory) return;
  Door* door = side.genDoor;
  if (!door) {
    Log::Warningf("interact: the door side '{}' has no door (genDoor)", side.gameObject()->Path());
    return;
  }
  // A door held only by locks has `locked` false and goes this way too; InteractDoor then rattles
  // it.
  if (!door->locked) {
    side.InteractWithDoor();
    return;
  }
  auto* name = side.GetComponent<InteractiveObjectName>();
  if (!name)
    Log::Warningf("interact: the door side '{}' has no InteractiveObjectName",
                  side.gameObject()->Path());
  // Printed before the key is compared, so it stays for a wrong key or an empty hand, while the
  // right key replaces it with "Unlocked" in the same call.
  if (name) name->PrintDoorStatus("Locked");
  Inventory& hand = *inventory;
  if (hand.CurrentItemID != door->keyID) {
    side.InteractWithDoor();  // the rattle of a locked door
    return;
  }
  if (side.isLibraryRoom) {
    // Cleared at once so that a later unlocking from this side does not repeat the story step.
    side.isLibraryRoom = false;
    TickTask(3);
    Prefs().SetInt("ObjectiveNumber", 4);
    PlayAd();
  }
  if (name) {
    name->PrintDoorStatus("Unlocked");
    // PrintObjectName reads this on the next look, so a name that described the locked door gives
    // way to the plain one.
    name->objectName = "Door";
  }
  hand.RemoveItem();
  door->UnlockDoor();  // it stays closed; the next press opens it
}

void Interact::PlayAd() {
  // With no interstitial loaded nothing is attached or shown, and the callers carry on either way.
  if (!AdMediation::IsInterstitialAdLoaded()) return;
  // A nonzero id means a listener is still attached, so a second call before the close event does
  // not add another. The callback tests its reference first and does nothing once this component
  // is gone.
  if (!closedListener_)
    closedListener_ =
        AdMediation::Get().onInterstitialAdClosedEvent.AddListener([self = Ref<Interact>(this)] {
          if (self) self->OnInterstitialAdClosedEvent();
        });
  AdMediation::ShowInterstitialAd();
}

void Interact::OnInterstitialAdClosedEvent() {
  Log::Error("Interstitial Closed");
  if (closedListener_)
    AdMediation::Get().onInterstitialAdClosedEvent.RemoveListener(closedListener_);
  // Zero lets the next PlayAd attach again and tells OnDestroy there is nothing left to remove.
  closedListener_ = 0;
}

void Interact::DestroyPoliceMan() {
  if (policeManAC) engine().Destroy(policeManAC->gameObject());
}

}  // namespace wh
