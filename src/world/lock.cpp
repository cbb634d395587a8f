/*
 * Opens a lock in two layers. UnlockLock lowers the door's lock count, records the opening and
 * plays the sound, then hands over to UnlockEvent for what can be seen. LoadState calls
 * UnlockEvent alone, so restoring an open lock repeats the visible part without counting it off
 * the door again.
 */
#include "world/lock.h"

#include "platform/animation/animation.h"
#include "platform/animation/animator.h"
#include "platform/animation/tween_animation.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/outline_highlight.h"
#include "world/door.h"

namespace wh {

WH_COMPONENT(Lock) {
  t.Field("door", &Lock::door)
      .Field("needItem", &Lock::needItem)
      .Field("removeAfterOpen", &Lock::removeAfterOpen)
      .Field("isOpen", &Lock::isOpen)
      .Field("lockAnimation", &Lock::lockAnimation)
      .Field("unlockAnim", &Lock::unlockAnim)
      .Field("playItemAnim", &Lock::playItemAnim)
      .Field("itemAnimation", &Lock::itemAnimation)
      .Field("unlockSound", &Lock::unlockSound)
      .Field("isDeadBody", &Lock::isDeadBody)
      .Field("haveKey", &Lock::haveKey)
      .Field("chainMain", &Lock::chainMain)
      .Op("UnlockLock", &Lock::UnlockLock)
      .Op("UnlockEvent", &Lock::UnlockEvent)
      .Op("Delay", &Lock::Delay)
      .Op("HideLock", &Lock::HideLock)
      .Op("LoadState", &Lock::LoadState);
}

namespace {
// Null when there are too few children: with two, index 2 gives null.
GameObject* Child(const Component& c, int i) {
  return c.transform().childCount() > i ? c.transform().GetChild(i)->gameObject() : nullptr;
}
}  // namespace

void Lock::Awake() {
  // The object's own Animation wins over one assigned in the scene data, which stays only when
  // there is none here.
  if (auto* own = GetComponent<Animation>()) lockAnimation = own;
}

void Lock::UnlockLock() {
  Log::Info("door");
  if (door) {
    // The count goes down first, so UpdateState already works with the new number.
    door->locksCount -= 1;
    door->UpdateState();
  }
  isOpen = true;
  Audio::PlayClipAtPoint(unlockSound, transform().position());
  UnlockEvent();
}

void Lock::UnlockEvent() {
  if (auto* rb = GetComponent<Rigidbody>())
    rb->isKinematic = false;
  else
    Log::Warningf("lock: '{}' has no Rigidbody to hand to physics", gameObject()->Path());
  if (lockAnimation) {
    lockAnimation->Play(unlockAnim);
    Invoke("Delay", 1);
  }
  GameObject* parent = gameObject()->parent();
  TweenAnimation* tween = parent ? parent->GetComponent<TweenAnimation>() : nullptr;
  // The rest is for a dead body whose parent carries a TweenAnimation; for other locks the opening
  // ends here.
  if (!isDeadBody || !tween) return;
  tween->DOKill();
  GameObject *closed = Child(*this, 0), *open = Child(*this, 1);
  if (!closed || !open) {
    Log::Warningf("lock: the dead body '{}' needs a closed and an open form (children 1 and 2)",
                  gameObject()->Path());
    return;
  }
  closed->SetActive(false);
  open->SetActive(true);
  if (!haveKey) return;
  GameObject* held = Child(*this, 2);
  if (!held) {
    Log::Warningf("lock: the dead body '{}' has nothing to release (no third child)",
                  gameObject()->Path());
    return;
  }
  if (auto* rb = held->GetComponent<Rigidbody>()) rb->isKinematic = false;
  if (auto* outline = held->GetComponent<OutlineHighlight>()) outline->SetEnabled(true);
  // Once detached, the held object is no longer a child of the lock and so does not vanish with it
  // when HideLock runs.
  held->SetParent(nullptr, true);
}

void Lock::Delay() {
  if (!chainMain) return;
  if (auto* controller = chainMain->GetComponent<Animator>()) controller->SetEnabled(true);
}

void Lock::HideLock() {
  gameObject()->SetActive(false);
}

void Lock::LoadState() {
  if (isOpen) UnlockEvent();
}

}  // namespace wh
