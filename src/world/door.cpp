#include "world/door.h"

#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/registry.h"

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
      .Op("UnlockDoor", &Door::UnlockDoor);
}

void Door::Awake() {
  state = 0;
}

void Door::InteractDoor(int sideID) {
  // A swing or rattle under way finishes first.
  if (animationDoor->isPlaying()) return;
  Vec3 at = transform().position();
  if (locked || locksCount != 0) {
    Audio::PlayClipAtPoint(tryOpenSound, at);
    animationDoor->Play(tryOpenName);
    return;
  }
  if (state == 0) {
    Audio::PlayClipAtPoint(openSound, at);
    animationDoor->Play(sideID == 0 ? openNameA : openNameB);
    state = sideID == 0 ? 1 : 2;
  } else {
    // The closing swing follows the side the door was opened from.
    Audio::PlayClipAtPoint(closeSound, at);
    animationDoor->Play(state == 1 ? closeNameA : closeNameB);
    state = 0;
  }
}

void Door::UnlockDoor() {
  Audio::PlayClipAtPoint(unlockSound, transform().position());
  locked = false;
  UpdateObjective();
}

// The objective step tied to one door belongs with the objective chain, which is not here yet.
void Door::UpdateObjective() {}

}  // namespace wh
