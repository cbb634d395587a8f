// Doors and locks: swinging away from the side used, closing with the clip of the side opened
// from, rattling while locked or held, keys, the library door's step, and what locks do when
// the item they need is used on them.
#include <gtest/gtest.h>

#include "platform/animation/animator.h"
#include "platform/animation/clip.h"
#include "platform/animation/tween_animation.h"
#include "world/world_level.h"

namespace wh::test {
namespace {

// Presses on door sides and locks are played through the interaction ray, then checked by clip
// name, door state, printed text, log lines and saved keys. Tests build a door or a lock in the
// level, put an item in the hand with Hold where one is needed, and press through PressAt; a few
// call the door or lock directly where no press is involved. A door's state is 0 when closed, 1
// when opened from side 0 and 2 from side 1. A press during a clip is ignored, so Settle first
// lets a running clip end where the next press has to count.
class DoorsTest : public WorldTest {
 protected:
  // The frame between aiming and pressing lets the ray settle on the new target before the press
  // arrives.
  void PressAt(GameObject* o) {
    level->Aim(o);
    Frames(1);
    PressFrame();
  }
  void PressSide(Door* d, int side) { PressAt(level->Side(d, side)->gameObject()); }
  // Lets the door's clip end.
  void Settle() { Seconds(0.6f); }
  std::string Playing(Door* d) { return d->animationDoor->playingClip(); }
  // Compares whole lines, so "door" matches the line a lock writes on opening and not a longer
  // line that contains the word.
  bool HasLine(const std::string& text) const {
    for (auto& l : log->lines)
      if (l.text == text) return true;
    return false;
  }
  // Puts an item straight into the hand without a pick-up press. Ids below kCollectables make a
  // collectable, others a plain item. It is moved down to y = -5 so that it does not stand in the
  // ray's way to the door or lock under test.
  Item* Hold(const std::string& name, int id) {
    Item* item = level->MakeItem(name, id, id < kCollectables, 0);
    item->transform().SetPosition({0, -5, 0});
    level->inventory->AddItem(id, item->gameObject());
    return item;
  }
};

// A press that opens from one side, then one that closes from either. The clip pair and openState
// follow the opening side alone: {0, 1} opens with OpenA and closes with CloseA, although side 1
// is pressed the second time.
struct SwingCase {
  int openFrom, closeFrom;
  const char *open, *close;
  int openState;
};
class Swing : public DoorsTest, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(Swing, OpensAwayFromTheSideAndClosesAsItOpened) {
  const SwingCase& c = GetParam();
  Door* door = level->MakeDoor("Door", false, 0);
  PressSide(door, c.openFrom);
  EXPECT_EQ(Playing(door), c.open);
  EXPECT_EQ(door->state, c.openState);
  // Without this wait the second press would fall within the opening clip and be ignored, and the
  // door would stay open.
  Settle();
  PressSide(door, c.closeFrom);
  EXPECT_EQ(Playing(door), c.close);
  EXPECT_EQ(door->state, 0);
}

INSTANTIATE_TEST_SUITE_P(Sides, Swing,
                         ::testing::Values(SwingCase{0, 0, "OpenA", "CloseA", 1},
                                           SwingCase{0, 1, "OpenA", "CloseA", 1},
                                           SwingCase{1, 0, "OpenB", "CloseB", 2},
                                           SwingCase{1, 1, "OpenB", "CloseB", 2}));

// Had the second press counted, the door would be closing, with state 0 and the clip CloseA.
TEST_F(DoorsTest, APressWhileAClipPlaysIsIgnored) {
  Door* door = level->MakeDoor("Door", false, 0);
  PressSide(door, 0);
  Frames(3);
  PressFrame();
  EXPECT_EQ(door->state, 1);
  EXPECT_EQ(Playing(door), "OpenA");
}

TEST_F(DoorsTest, ALockedDoorRattlesAndSaysLockedWithoutItsKey) {
  Door* door = level->MakeDoor("Door", true, 4);
  // Item 3 is the wrong key for a door that needs 4. It must still be in the hand after the press:
  // a failed try uses nothing up.
  Hold("Other", 3);
  PressSide(door, 0);
  EXPECT_EQ(Playing(door), "Rattle");
  EXPECT_EQ(door->state, 0);
  EXPECT_TRUE(door->locked);
  EXPECT_EQ(level->Printed(level->doorPrinter), "Locked");
  EXPECT_EQ(level->inventory->CurrentItemID, 3);
  // The status stays while the door is aimed at, and goes with the target.
  Frames(2);
  EXPECT_EQ(level->Printed(level->doorPrinter), "Locked");
  level->AimAway();
  Frames(1);
  EXPECT_EQ(level->Printed(level->doorPrinter), "(hidden)");
}

TEST_F(DoorsTest, TheKeyUnlocksTheDoorIsUsedUpAndTheNextPressOpens) {
  Door* door = level->MakeDoor("Door", true, 4);
  // The Ref turns false once the item is destroyed, so the test can look at it after the key is
  // gone; a plain pointer would dangle.
  Ref<Item> key = Hold("Key", 4);
  PressSide(door, 1);
  EXPECT_FALSE(door->locked);
  EXPECT_EQ(door->state, 0);  // unlocked, still closed
  EXPECT_EQ(level->Printed(level->doorPrinter), "Unlocked");
  // Unlocking renames the side that was pressed and leaves the name on the other side as it was.
  EXPECT_EQ(level->Side(door, 1)->GetComponent<InteractiveObjectName>()->objectName, "Door");
  EXPECT_EQ(level->Side(door, 0)->GetComponent<InteractiveObjectName>()->objectName, "Locked door");
  EXPECT_EQ(level->inventory->CurrentItemID, -1);
  Frames(1);
  EXPECT_FALSE(key);  // destroyed
  EXPECT_EQ(prefs().GetString("Collectable4"), "Used");
  Frames(1);
  EXPECT_EQ(level->Printed(level->namePrinter), "Door");
  PressFrame();
  EXPECT_EQ(door->state, 2);
  EXPECT_NE(prefs().GetInt("ObjectiveNumber", 0), 4);  // only door 3 moves the chain
}

TEST_F(DoorsTest, DoorThreeAndTheLibrarySideMoveTheChainToFour) {
  Door* door = level->MakeDoor("Library", true, 4, 3);
  // The press from this side moves the objective to 4 and clears the flag. Door number 3 and the
  // flag are both set here; the next test uses door 3 without setting the flag and reaches 4 as
  // well.
  level->Side(door, 0)->isLibraryRoom = true;
  Hold("Key", 4);
  PressSide(door, 0);
  EXPECT_EQ(prefs().GetInt("ObjectiveNumber"), 4);
  EXPECT_TRUE(level->Tick(3)->activeSelf());
  EXPECT_FALSE(level->Side(door, 0)->isLibraryRoom);
  EXPECT_EQ(level->objectives->objectiveText->text, "Task 4");
}

// Neither a key nor the ray takes part. UnlockDoor skips the key check, and InteractWithDoor on
// side 1 then gives what a press there would: state 2 and OpenB.
TEST_F(DoorsTest, TheEnemyStillUnlocksAndOpensDoorThree) {
  Door* door = level->MakeDoor("Library", true, 4, 3);
  Frames(1);
  // What the enemy's door check does at a closed, locked door.
  door->UnlockDoor();
  level->Side(door, 1)->InteractWithDoor();
  EXPECT_EQ(prefs().GetInt("ObjectiveNumber"), 4);
  EXPECT_TRUE(level->Tick(3)->activeSelf());
  EXPECT_EQ(door->state, 2);
  EXPECT_EQ(Playing(door), "OpenB");
}

TEST_F(DoorsTest, ADoorHeldByALockRattlesUntilTheLockOpens) {
  Door* door = level->MakeDoor("Door", false, 0);
  // Set by hand to match the one lock that points at the door. Opening that lock takes one off,
  // and while the count is above 0 the door rattles even though it is not locked.
  door->locksCount = 1;
  GameObject* chain = level->Target("Chain", 40);
  chain->AddComponent<Rigidbody>()->isKinematic = true;
  auto* lock = chain->AddComponent<Lock>();
  lock->door = door;
  lock->needItem = -1;  // opens with an empty hand
  PressSide(door, 0);
  EXPECT_EQ(Playing(door), "Rattle");
  Settle();
  PressAt(chain);
  EXPECT_TRUE(lock->isOpen);
  EXPECT_EQ(door->locksCount, 0);
  EXPECT_FALSE(chain->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_TRUE(HasLine("door"));
  PressSide(door, 0);
  EXPECT_EQ(door->state, 1);
}

// The locks are opened by direct calls, so the count goes 2, 1, 0. At 1 the door's body must stay
// kinematic, or a door still chained once would already move freely.
TEST_F(DoorsTest, TheLastLockHandsTheDoorsBodyToPhysics) {
  Door* door = level->MakeDoor("Door", false, 0);
  auto* body = door->gameObject()->AddComponent<Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  door->locksCount = 2;
  GameObject* a = Make("ChainA");
  a->AddComponent<Rigidbody>()->isKinematic = true;
  auto* first = a->AddComponent<Lock>();
  first->door = door;
  GameObject* b = Make("ChainB");
  b->AddComponent<Rigidbody>()->isKinematic = true;
  auto* second = b->AddComponent<Lock>();
  second->door = door;
  first->UnlockLock();
  EXPECT_TRUE(body->isKinematic);
  second->UnlockLock();
  EXPECT_FALSE(body->isKinematic);
  EXPECT_EQ(door->locksCount, 0);
}

// A restored door has its state number but no press to start a clip, so LoadState picks the clip
// from the state: 2 gives OpenB.
TEST_F(DoorsTest, ARestoredOpenDoorPlaysItsOpeningClip) {
  Door* door = level->MakeDoor("Door", false, 0);
  door->state = 2;
  door->LoadState();
  EXPECT_EQ(Playing(door), "OpenB");
}

struct LockCase {
  int held;  // -1: empty hand
  // The id the held item must have. -1 asks for an empty hand and not for just anything, so {2,
  // -1} stays shut.
  int needItem;
  bool alreadyOpen;
  bool opens;
};
class LockNeeds : public DoorsTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockNeeds, OpensOnlyWithTheItemItNeeds) {
  const LockCase& c = GetParam();
  GameObject* o = level->Target("Padlock");
  o->AddComponent<Rigidbody>()->isKinematic = true;
  auto* lock = o->AddComponent<Lock>();
  lock->needItem = c.needItem;
  lock->isOpen = c.alreadyOpen;
  if (c.held >= 0) Hold("Held", c.held);
  // Counted after Hold, so that lines written while the item goes into the hand are not taken for
  // the press's own.
  size_t lines = log->lines.size();
  PressAt(o);
  EXPECT_EQ(lock->isOpen, c.opens || c.alreadyOpen);
  // This line tells a lock opened by the press from one that was open before: in {2, 2, true}
  // isOpen is true as well, but nothing is written.
  EXPECT_EQ(HasLine("door"), c.opens);
  if (!c.opens) {
    EXPECT_EQ(log->lines.size(), lines);  // nothing at all happens
  }
}

INSTANTIATE_TEST_SUITE_P(
    Items, LockNeeds,
    ::testing::Values(LockCase{2, 2, false, true}, LockCase{3, 2, false, false},
                      LockCase{-1, 2, false, false}, LockCase{-1, -1, false, true},
                      LockCase{2, -1, false, false}, LockCase{2, 2, true, false}));

struct StoryLockCase {
  int saveId;
  bool removeAfterOpen;
  int police, kid;
};
class StoryLock : public DoorsTest, public ::testing::WithParamInterface<StoryLockCase> {};

// Save id 301 starts the police cutscene and 302 the kid's. Id 7 starts neither, yet the lock
// opens and the clip plays on hands[1] all the same.
TEST_P(StoryLock, TheHandPlaysItsClipAndStoryLocksStartTheirCutscene) {
  const StoryLockCase& c = GetParam();
  GameObject* o = level->Target("Cage");
  o->AddComponent<Rigidbody>()->isKinematic = true;
  o->AddComponent<ObjectSaveID>()->objectID = c.saveId;
  auto* lock = o->AddComponent<Lock>();
  lock->needItem = 3;
  lock->removeAfterOpen = c.removeAfterOpen;
  lock->playItemAnim = true;
  lock->itemAnimation = "Use";
  Ref<Item> key = Hold("Key", 3);
  PressAt(o);
  EXPECT_TRUE(lock->isOpen);
  EXPECT_EQ(level->hands[1]->GetComponent<Animation>()->playingClip(), "Use");
  EXPECT_EQ(level->cutscenes->policeCutscenes, c.police);
  EXPECT_EQ(level->cutscenes->kidCutscenes, c.kid);
  // The key is destroyed by the end of this frame, so the Ref is checked after it and not right
  // after the press.
  Frames(1);
  EXPECT_EQ(static_cast<bool>(key), !c.removeAfterOpen);
  EXPECT_EQ(level->inventory->CurrentItemID, c.removeAfterOpen ? -1 : 3);
}

INSTANTIATE_TEST_SUITE_P(Story, StoryLock,
                         ::testing::Values(StoryLockCase{301, true, 1, 0},
                                           StoryLockCase{302, false, 0, 1},
                                           StoryLockCase{7, true, 0, 0}));

TEST_F(DoorsTest, ADeadBodySwapsItsFormsAndReleasesWhatItHolds) {
  GameObject* swing = Make("Hanging");
  auto* tween = swing->AddComponent<TweenAnimation>();
  tween->kind = TweenKind::Rotate;
  tween->points = {{0, 0, 10}};
  tween->loops = -1;
  GameObject* body = level->Target("Body");
  body->SetParent(swing, true);
  body->AddComponent<Rigidbody>()->isKinematic = true;
  GameObject* closed = Make("Closed", body);
  GameObject* open = Make("Open", body);
  open->SetActive(false);
  GameObject* held = Make("Key", body);
  held->transform.SetLocalPosition({0, -0.5f, 0});
  held->AddComponent<Rigidbody>()->isKinematic = true;
  auto* outline = held->AddComponent<OutlineHighlight>();
  outline->SetEnabled(false);
  // The lock is told only that this is a dead body with a key, and gets no pointers to the three
  // children. It has to find them under the body itself, so keep their names and order when
  // changing this setup.
  auto* lock = body->AddComponent<Lock>();
  lock->needItem = -1;
  lock->isDeadBody = true;
  lock->haveKey = true;
  Frames(2);
  ASSERT_TRUE(tween->isPlaying());
  // Taken while the tween is still turning the body, a little before the press stops it. The key
  // may therefore move slightly, which the 0.05 tolerance allows for.
  Vec3 at = held->transform.position();
  PressAt(body);
  EXPECT_FALSE(tween->isPlaying());
  EXPECT_FALSE(closed->activeSelf());
  EXPECT_TRUE(open->activeSelf());
  EXPECT_EQ(held->parent(), nullptr);
  EXPECT_NEAR((held->transform.position() - at).magnitude(), 0, 0.05f);
  EXPECT_FALSE(held->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_TRUE(outline->enabled());
}

// The second runs from the start of the clip, not from its end: the controller is still off after
// 0.9 s and on after 1.1 s, while the clip lasts 2 s.
TEST_F(DoorsTest, TheMainChainsControllerStartsASecondAfterTheLocksClip) {
  GameObject* o = level->Target("Chain");
  o->AddComponent<Rigidbody>()->isKinematic = true;
  auto* anim = o->AddComponent<Animation>();
  auto clip = std::make_shared<AnimationClip>();
  clip->length = 2;
  anim->AddClip(clip, "Fall");
  auto* lock = o->AddComponent<Lock>();
  lock->needItem = -1;
  lock->unlockAnim = "Fall";
  GameObject* chainMain = Make("MainChain");
  auto* controller = chainMain->AddComponent<Animator>();
  controller->SetEnabled(false);
  lock->chainMain = chainMain;
  // The test never assigns this field. The lock takes the Animation from its own object, which is
  // why that component is added before the lock.
  ASSERT_EQ(lock->lockAnimation.get(), anim);
  PressAt(o);
  EXPECT_EQ(anim->playingClip(), "Fall");
  Seconds(0.9f);
  EXPECT_FALSE(controller->enabled());
  Seconds(0.2f);
  EXPECT_TRUE(controller->enabled());
}

// A missing Rigidbody costs one log line, not an error, and does not keep the lock shut.
TEST_F(DoorsTest, ALockWithoutItsBodyOrFormsIsOneLineAndStillOpens) {
  GameObject* o = level->Target("Padlock");
  auto* lock = o->AddComponent<Lock>();
  lock->needItem = -1;
  PressAt(o);
  EXPECT_TRUE(lock->isOpen);
  EXPECT_EQ(log->Count("has no Rigidbody"), 1);
  EXPECT_EQ(Errors(), 0);
}

}  // namespace
}  // namespace wh::test
