/*
 * Runs a door as a small state machine: InteractDoor rattles, opens or closes it and records in
 * `state` which side it was opened from, so that the matching closing clip follows. Two
 * independent conditions hold it shut, the `locked` flag and a nonzero `locksCount`; UnlockDoor
 * clears just the first. LoadState works from fields that are already filled in.
 */
#include "world/door.h"

#include "gameplay/hint_manager.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/physics/rigidbody.h"
#include "save/object_save_id.h"

namespace wh {

WH_COMPONENT(Door) {
  t.Field("animationDoor", &Door::animationDoor)
      .Field("openNameA", &Door::openNameA)
      .Field("openNameB", &Door::openNameB)
      .Field("closeNameA", &Door::closeNameA)
      .Field("closeNameB", &Door::closeNameB)
      .Field("tryOpenName", &Door::tryOpenName)
      .Field("locked", &Door::locked)
      .Field("openSound", &Door::openSound)
      .Field("closeSound", &Door::closeSound)
      .Field("tryOpenSound", &Door::tryOpenSound)
      .Field("unlockSound", &Door::unlockSound)
      .Field("keyID", &Door::keyID)
      .Field("state", &Door::state)
      .Field("locksCount", &Door::locksCount)
      .Op("InteractDoor", &Door::InteractDoor)
      .Op("UnlockDoor", &Door::UnlockDoor)
      .Op("UpdateObjective", &Door::UpdateObjective)
      .Op("UpdateState", &Door::UpdateState)
      .Op("LoadState", &Door::LoadState);
}

// Restored values have to be written after this reset and before LoadState, or the door counts as
// closed.
void Door::Awake() {
  state = 0;
}

void Door::InteractDoor(int sideID) {
  if (!animationDoor) {
    Log::Warningf("door: '{}' has no animationDoor; it cannot open", gameObject()->Path());
    return;
  }
  // A swing or rattle under way finishes first.
  if (animationDoor->isPlaying()) return;
  Vec3 at = transform().position();
  // Either condition is enough: with `locked` false and one lock left the door still rattles, and
  // `state` stays as it was.
  if (locked || locksCount != 0) {
    Audio::PlayClipAtPoint(tryOpenSound, at);
    animationDoor->Play(tryOpenName);
    Log::Infof("door: '{}' does not open", LogPath{gameObject()});
    return;
  }
  if (state == 0) {
    Audio::PlayClipAtPoint(openSound, at);
    animationDoor->Play(sideID == 0 ? openNameA : openNameB);
    // Set as the clip starts, not when it ends; a `sideID` other than 0 counts as side 1.
    state = sideID == 0 ? 1 : 2;
    Log::Infof("door: '{}' opens", LogPath{gameObject()});
  } else {
    // The closing swing follows the side the door was opened from.
    Audio::PlayClipAtPoint(closeSound, at);
    animationDoor->Play(state == 1 ? closeNameA : closeNameB);
    state = 0;
    Log::Infof("door: '{}' closes", LogPath{gameObject()});
  }
}

void Door::UnlockDoor() {
  Audio::PlayClipAtPoint(unlockSound, transform().position());
  locked = false;
  Log::Infof("door: '{}' unlocked", LogPath{gameObject()});
  UpdateObjective();
}

void Door::UpdateObjective() {
  const ObjectSaveID* id = GetComponent<ObjectSaveID>();
  // A door without a save id, or with another one, unlocks with no effect on the story.
  if (!id || id->objectID != 3) return;
  PreferencesStore::Get().SetInt("ObjectiveNumber", 4);
  TickTask(3);
  RefreshObjective();
}

void Door::UpdateState() {
  if (locksCount > 0) return;
  if (auto* rb = GetComponent<Rigidbody>()) rb->isKinematic = false;
}

void Door::LoadState() {
  if (animationDoor) {
    // State 0 plays nothing, as a closed door needs no clip.
    if (state == 1) animationDoor->Play(openNameA);
    if (state == 2) animationDoor->Play(openNameB);
  }
  UpdateState();
}

}  // namespace wh
