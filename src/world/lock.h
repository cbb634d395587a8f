#pragma once
// Something that holds a door shut until the player uses the item it needs on it: a chain, a
// padlock, a dead body. Opening it hands it to physics, plays its clip and, for a dead body,
// swaps its forms and releases what it held.
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace wh {

class Animation;
class Door;

class Lock : public Component {
 public:
  Ref<Door> door;    // may be none
  int needItem = 0;  // -1: opens with an empty hand
  bool removeAfterOpen = false;
  bool isOpen = false;
  Ref<Animation> lockAnimation;  // its own object's, when it has one
  std::string unlockAnim;
  bool playItemAnim = false;
  std::string itemAnimation;
  AudioClipPtr unlockSound;
  bool isDeadBody = false;  // first child: closed form, second: open form
  bool haveKey = false;     // the dead body holds its third child until it opens
  Ref<GameObject> chainMain;

  void Awake() override;
  void UnlockLock();
  void UnlockEvent();
  // Enables the main chain's animation-state controller; a delayed call one second after the clip.
  void Delay();
  // Hides the lock (bound in the scene, e.g. to the end of its clip).
  void HideLock();
  void LoadState();
};

}  // namespace wh
