#pragma once
// A door leaf: opens away from the side it is used from, can be locked (a key item) and held
// shut by locks. The enemy opens closed doors in its way and unlocks locked ones.
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace wh {

class Animation;

class Door : public Component {
 public:
  Ref<Animation> animationDoor;
  std::string openNameA, openNameB;    // opening from side 0 and side 1
  std::string closeNameA, closeNameB;  // closing a door opened from side 0 and side 1
  std::string tryOpenName;             // the rattle of a door that does not open
  bool locked = false;
  AudioClipPtr openSound, closeSound, tryOpenSound, unlockSound;
  int keyID = 0;
  int state = 0;  // 0 closed, 1 open from side 0, 2 open from side 1
  int locksCount = 0;

  void Awake() override;
  // Opens or closes from side `sideID`, or rattles when locked or held by a lock.
  void InteractDoor(int sideID);
  // Clears `locked` for good; the door does not open.
  void UnlockDoor();
  // Door 3 (its save id) carries an objective step when it is unlocked.
  void UpdateObjective();
  // Hands the door's rigid body to physics once no lock holds it.
  void UpdateState();
  // Re-applies restored fields (a door saved open plays its opening clip).
  void LoadState();
};

}  // namespace wh
