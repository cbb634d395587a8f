// The interaction ray: what counts as a target, the prompts, the order of what a press does, and
// the story steps of looking at things and of first pick-ups.
#include <gtest/gtest.h>

#include "actors/enemy.h"
#include "platform/animation/animator.h"
#include "platform/animation/clip.h"
#include "platform/animation/tween_animation.h"
#include "services/ad_mediation.h"
#include "world/cage_mover.h"
#include "world/interact_call_event.h"
#include "world/objects_to_enable.h"
#include "world/world_level.h"

namespace wh::test {
namespace {

using InteractTest = WorldTest;

// A thing in front of the ray and whether it counts as a target. Each failing row changes one
// property of the first row: the tag, a blocker, layer 5 for 0, or distance 4 for 2. A failure
// therefore points at a single rule.
struct RayCase {
  const char* what;
  const char* tag;
  int layer;
  float distance;
  bool blocker;  // an untagged box on the ray's layers in front
  bool target;
};

class RayRules : public WorldTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayRules, TargetNeedsTagLayerAndAClearLine) {
  const RayCase& c = GetParam();
  GameObject* o = level->Target("Thing", 0, c.distance, c.tag);
  o->layer = c.layer;
  o->AddComponent<InteractiveObjectName>()->objectName = "A thing";
  auto* outline = o->AddComponent<OutlineHighlight>();
  outline->SetEnabled(false);
  // At half the distance the crate stands between the ray's start and the thing: at 1 for a thing
  // at 2.
  if (c.blocker) level->Target("Crate", 0, c.distance / 2, "Untagged");
  level->namePrinter->SetActive(true);
  level->doorPrinter->SetActive(true);
  // The button starts in the opposite of the expected state, and both printers start shown, so
  // these checks pass only if the frame really sets them.
  level->interactButton->SetEnabled(!c.target);
  Frames(1);
  EXPECT_EQ(level->interact->target() != nullptr, c.target) << c.what;
  EXPECT_EQ(level->interactButton->enabled(), c.target) << c.what;
  EXPECT_EQ(outline->enabled(), c.target) << c.what;
  EXPECT_EQ(level->Printed(level->namePrinter), c.target ? "A thing" : "(hidden)") << c.what;
  if (!c.target) {
    EXPECT_FALSE(level->doorPrinter->activeSelf()) << c.what;
    EXPECT_FALSE(level->interactPanel->activeSelf()) << c.what;
  }
}

// The rows are named Case0, Case1 and so on because gtest allows no spaces in a test name; the
// readable text in `what` is printed with a failure instead.
INSTANTIATE_TEST_SUITE_P(
    Ray, RayRules,
    ::testing::Values(RayCase{"tagged, in reach", kTag, 0, 2, false, true},
                      RayCase{"without the tag", "Untagged", 0, 2, false, false},
                      RayCase{"behind an untagged box", kTag, 0, 2, true, false},
                      RayCase{"on a layer the ray ignores", kTag, 5, 2, false, false},
                      RayCase{"beyond the reach", kTag, 0, 4, false, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Looking is enough to switch on a target's listed objects; no press is made. A target without a
// name leaves the printed text alone, so "Candle" stays up while Plain is aimed at and goes only
// when the ray has no target.
TEST_F(InteractTest, ATargetWithoutANameKeepsThePreviousNameAndLooksRevealObjects) {
  GameObject* named = level->Target("Named", -30);
  named->AddComponent<InteractiveObjectName>()->objectName = "Candle";
  GameObject* plain = level->Target("Plain", 30);
  GameObject* hidden = Make("Note");
  hidden->SetActive(false);
  plain->AddComponent<ObjectsToEnable>()->Objects = {hidden};
  level->Aim(named);
  Frames(1);
  EXPECT_EQ(level->Printed(level->namePrinter), "Candle");
  level->Aim(plain);
  Frames(1);
  EXPECT_EQ(level->interact->target(), plain);
  EXPECT_EQ(level->Printed(level->namePrinter), "Candle");
  EXPECT_TRUE(hidden->activeSelf());
  level->AimAway();
  Frames(1);
  EXPECT_EQ(level->Printed(level->namePrinter), "(hidden)");
  EXPECT_FALSE(level->interactButton->enabled());
}

// What a press does is decided by the first of these the target carries.
enum Part { kEvent = 1, kItem = 2, kLock = 4, kSide = 8, kCage = 16 };
// `parts` is a sum of Part bits and `winner` a single bit. For example kLock | kSide | kCage is
// 28, and the lock, 4, must win. Each row drops the winner of the row before, which walks through
// the whole order.
struct DispatchCase {
  int parts;
  int winner;
};
class Dispatch : public WorldTest, public ::testing::WithParamInterface<DispatchCase> {};

// Each part leaves a trace of its own: a counter, the held item, an open lock, a door state or a
// playing tween. All of them are checked in each row, so the test also fails when a losing part
// acts along with the winner.
TEST_P(Dispatch, TheFirstPresentWins) {
  const DispatchCase& c = GetParam();
  GameObject* o = level->Target("Thing");
  int events = 0;
  if (c.parts & kEvent)
    o->AddComponent<InteractCallEvent>()->interactEvent.AddListener([&] { ++events; });
  Item* item = nullptr;
  if (c.parts & kItem) {
    o->AddComponent<Rigidbody>()->isKinematic = true;
    item = o->AddComponent<Item>();
    item->itemID = 20;
    item->itemName = "Plain";
  }
  Lock* lock = nullptr;
  if (c.parts & kLock) {
    // The item branch may have added the Rigidbody already, and the two parts share it.
    if (!o->GetComponent<Rigidbody>()) o->AddComponent<Rigidbody>()->isKinematic = true;
    lock = o->AddComponent<Lock>();
    lock->needItem = -1;
  }
  // The door and the cage body are made in every row, even when the thing has no part that uses
  // them, so the checks at the end need no condition. The lock exists only with its bit and is
  // tested for null.
  Door* door = level->MakeDoor("Door", false, 0);
  if (c.parts & kSide) {
    auto* s = o->AddComponent<DoorSiders>();
    s->genDoor = door;
  }
  GameObject* cageBody = Make("CageBody");
  auto* tween = cageBody->AddComponent<TweenAnimation>();
  // Otherwise the tween could be running before the press, and isPlaying would say nothing about
  // the cage mover.
  tween->autoPlay = false;
  tween->points = {{0, 0, 1}};
  if (c.parts & kCage) o->AddComponent<CageMover>()->cageBody = cageBody;
  Frames(1);
  PressFrame();
  EXPECT_EQ(events, c.winner == kEvent ? 1 : 0);
  EXPECT_EQ(level->inventory->CurrentItem.get() == o, c.winner == kItem);
  if (lock) {
    EXPECT_EQ(lock->isOpen, c.winner == kLock);
  }
  EXPECT_EQ(door->state != 0, c.winner == kSide);
  EXPECT_EQ(tween->isPlaying(), c.winner == kCage);
}

INSTANTIATE_TEST_SUITE_P(
    Order, Dispatch,
    ::testing::Values(DispatchCase{kEvent | kItem | kLock | kSide | kCage, kEvent},
                      DispatchCase{kItem | kLock | kSide | kCage, kItem},
                      DispatchCase{kLock | kSide | kCage, kLock},
                      DispatchCase{kSide | kCage, kSide}, DispatchCase{kCage, kCage}));

// The first pick-up of each collectable, by its save id.
struct PickUpCase {
  int saveId;
  int before;  // "ObjectiveNumber" before; -1 absent
  // The tick that the pick-up switches on, or -1 for a save id without a story step.
  int tick;
  // One more than `tick` in the story rows, apart from save id 8 when the number was already 3: it
  // stays 3 there, but becomes 2 from 5 or when absent.
  int after;
  bool ad;
};

class FirstPickUp : public WorldTest, public ::testing::WithParamInterface<PickUpCase> {
 protected:
  AdMediation& ads() { return engine->service<AdMediation>(); }
};

TEST_P(FirstPickUp, TicksItsTaskMovesTheObjectiveAndMayOfferAnInterstitial) {
  const PickUpCase& c = GetParam();
  ads().settings.interstitial = {0.1f, 1, 3};
  ads().Initialize();
  // Gives the interstitial time to load. Without a loaded ad no pick-up could show one, and the
  // rows that expect it would fail for the wrong reason.
  Seconds(0.3f);
  ASSERT_TRUE(AdMediation::IsInterstitialAdLoaded());
  if (c.before >= 0) prefs().SetInt("ObjectiveNumber", c.before);
  // The item id is 3 in every row and only the save id changes, so the story step must be chosen
  // by the save id.
  Item* item = level->MakeItem("Thing", 3, true, 0, c.saveId);
  Frames(1);
  PressFrame();
  EXPECT_EQ(prefs().GetInt("ObjectiveNumber", -1), c.after);
  EXPECT_EQ(ads().adOnScreen(), c.ad);
  // Holds for save id 42 too: the item is marked even when it has no step to show.
  EXPECT_TRUE(item->objectiveShown);
  if (c.tick >= 0) {
    // The display ticks every earlier task; the hammer's follows "HammerPicked".
    EXPECT_TRUE(level->Tick(c.tick)->activeSelf());
    for (int t = 0; t < c.after; ++t)
      if (t != c.tick) {
        // Tick 1 needs the hammer, which these rows have not picked up. For save id 0 the number
        // becomes 3: tick 0 is on, tick 1 off, and tick 2 was checked above.
        EXPECT_EQ(level->Tick(t)->activeSelf(), t != 1) << t;
      }
    EXPECT_EQ(level->objectives->objectiveText->text, "Task " + std::to_string(c.after));
  } else {
    // The number was 4 before the press, but without a story step the display is not refreshed and
    // the text stays empty.
    EXPECT_EQ(level->objectives->objectiveText->text, "");
  }
  if (c.saveId == 8) {
    EXPECT_EQ(prefs().GetString("HammerPicked"), "true");
    EXPECT_TRUE(level->Tick(1)->activeSelf());
  }
  if (c.ad) {
    ads().CloseAd();
    EXPECT_TRUE(log->Contains("Interstitial Closed"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstPickUp,
    ::testing::Values(PickUpCase{0, 0, 2, 3, false}, PickUpCase{1, 0, 6, 7, true},
                      PickUpCase{2, 0, 8, 9, true}, PickUpCase{3, 0, 10, 11, true},
                      PickUpCase{4, 0, 14, 15, false}, PickUpCase{5, 0, 4, 5, true},
                      PickUpCase{6, 0, 7, 8, false}, PickUpCase{7, 0, 13, 14, false},
                      PickUpCase{8, 3, 1, 3, true}, PickUpCase{8, 5, 1, 2, true},
                      PickUpCase{8, -1, 1, 2, true}, PickUpCase{42, 4, -1, 4, false}));

// After the first pick-up the tick, the number, the saved key and the button are all set to other
// values, so the second one shows what it writes: the key and the button come back, the tick and
// the number do not.
TEST_F(InteractTest, ASecondPickUpIsKeptAgainButMovesNoObjective) {
  Item* item = level->MakeItem("Key", 3, true, 0, 0);
  Frames(1);
  PressFrame();
  ASSERT_EQ(prefs().GetInt("ObjectiveNumber"), 3);
  level->inventory->DropItem();
  level->Tick(2)->SetActive(false);
  prefs().SetInt("ObjectiveNumber", 9);
  prefs().SetString("Collectable3", "Used");
  level->panel->InventoryObject[3]->GetComponent<Button>()->interactable = false;
  // Kinematic again, or the dropped item would fall away from the spot where the ray has to find
  // it.
  item->GetComponent<Rigidbody>()->isKinematic = true;  // back on the table
  item->transform().SetPosition({0, 0, 2});
  Frames(1);
  PressFrame();
  EXPECT_EQ(prefs().GetInt("ObjectiveNumber"), 9);
  EXPECT_FALSE(level->Tick(2)->activeSelf());
  EXPECT_EQ(prefs().GetString("Collectable3"), "true");
  EXPECT_TRUE(level->panel->InventoryObject[3]->GetComponent<Button>()->interactable);
  EXPECT_EQ(level->inventory->CurrentItem.get(), item->gameObject());
}

struct LookCase {
  int saveId;
  int before;  // -1: never written
  int after;
};
class LookAt : public WorldTest, public ::testing::WithParamInterface<LookCase> {};

// 301 moves the number to 6 only from 5 or when it was never written; 4 and 7 stay. 302 sets 12
// whatever was there, even back from 14. 303 has no step.
TEST_P(LookAt, StoryObjectsMoveTheChainWhenLookedAt) {
  const LookCase& c = GetParam();
  if (c.before >= 0) prefs().SetInt("ObjectiveNumber", c.before);
  level->Target("Thing")->AddComponent<ObjectSaveID>()->objectID = c.saveId;
  // A second frame of looking must change nothing more: after 301 has moved 5 to 6, the number
  // stays at 6.
  Frames(2);
  EXPECT_EQ(prefs().GetInt("ObjectiveNumber", -1), c.after);
}

INSTANTIATE_TEST_SUITE_P(Story, LookAt,
                         ::testing::Values(LookCase{301, 5, 6}, LookCase{301, -1, 6},
                                           LookCase{301, 4, 4}, LookCase{301, 7, 7},
                                           LookCase{302, 0, 12}, LookCase{302, 14, 12},
                                           LookCase{303, 2, 2}));

TEST_F(InteractTest, Object302UpdatesTheObjectiveOnEveryFrameItIsLookedAt) {
  level->Target("Window")->AddComponent<ObjectSaveID>()->objectID = 302;
  Frames(1);
  // Moves the number away after the first look, so that reading 12 again proves the next frame
  // wrote it anew.
  prefs().SetInt("ObjectiveNumber", 14);
  Frames(1);
  EXPECT_EQ(prefs().GetInt("ObjectiveNumber"), 12);
  EXPECT_TRUE(level->Tick(11)->activeSelf());
  Frames(5);
  EXPECT_EQ(log->Count("objective 12: Task 12"), 1);  // the log names it once
}

TEST_F(InteractTest, ThePoliceManIdlesAtTheFirstCollectableAndIsRemovedSixSecondsLater) {
  GameObject* police = Make("PoliceMan");
  police->SetActive(false);  // the controller reads its parameters when it wakes
  auto* ac = police->AddComponent<Animator>();
  auto clip = std::make_shared<AnimationClip>();
  clip->length = 1;
  ac->parameters = {{"IdleTrigger", AnimatorParameterType::Trigger, {}}};
  ac->states = {{"Walk", clip, 1, ""}, {"Idle", clip, 1, ""}};
  // The only transition waits for IdleTrigger, so reaching "Idle" shows that the pick-up set that
  // trigger.
  ac->transitions = {{"*", "Idle", {{"IdleTrigger", AnimatorConditionMode::If, 0}}, {}, false}};
  police->SetActive(true);
  level->interact->policeManAC = ac;
  Item* item = level->MakeItem("Badge", 1, true, 0, 1);
  Frames(1);
  PressFrame();
  Frames(1);
  EXPECT_EQ(ac->currentState(), "Idle");
  // Brackets the six seconds: he is still there after about 5.8 s and gone after about 6.2 s.
  Seconds(5.8f);
  EXPECT_NE(engine->Find("PoliceMan"), nullptr);
  Seconds(0.4f);
  EXPECT_EQ(engine->Find("PoliceMan"), nullptr);
  // Picked up again once he is gone: taken as usual.
  level->inventory->DropItem();
  item->GetComponent<Rigidbody>()->isKinematic = true;  // back on the table
  item->transform().SetPosition({0, 0, 2});
  Frames(1);
  // The animator that policeManAC was set to is gone by now. Comparing the count around the second
  // press shows that the pick-up copes with that without logging an error.
  int errors = Errors();
  PressFrame();
  EXPECT_EQ(level->inventory->CurrentItem.get(), item->gameObject());
  EXPECT_EQ(Errors(), errors);
}

TEST_F(InteractTest, TheTutorialPlateStepsTheTutorial) {
  level->MakeItem("TutorialPlate", 20, false);
  Frames(1);
  PressFrame();
  EXPECT_EQ(log->Count("tutorial: next screen"), 1);
}

TEST_F(InteractTest, BrokenSceneDataIsOneLineAndPlayGoesOn) {
  // A collectable whose id the database and the panel do not have: still taken into the hand.
  Item* stray = level->MakeItem("Stray", 15, true);
  Frames(1);
  // Counted after the aiming frame, so that only lines written by the press are compared.
  size_t before = log->lines.size();
  PressFrame();
  EXPECT_EQ(level->inventory->CurrentItem.get(), stray->gameObject());
  EXPECT_EQ(log->lines.size() - before, 3u);  // picked up, the fault, holding
  EXPECT_TRUE(log->Contains("no item database entry has id 15"));
  EXPECT_EQ(Errors(), 0);
  // A door side without its door.
  level->inventory->RemoveItem();
  // The side has its tag and can be aimed at, but genDoor is never set. The press must report that
  // once instead of following the empty reference.
  level->Target("Side")->AddComponent<DoorSiders>();
  level->Aim(engine->Find("Side"));
  Frames(1);
  PressFrame();
  EXPECT_EQ(log->Count("has no door (genDoor)"), 1);
  EXPECT_EQ(Errors(), 0);
  // Nothing is checked afterwards; these frames only have to run through with the broken side
  // still in the level.
  Frames(5);
}

// Two presses without an inventory give one log line, not two, and the prompt button still follows
// the target.
TEST_F(InteractTest, WithoutAHandTheRayStillAimsAndNamesItOnce) {
  level->interact->inventory.reset();
  level->MakeItem("Cup", 20, false);
  Frames(1);
  PressFrame();
  PressFrame();
  EXPECT_EQ(log->Count("has no inventory"), 1);
  EXPECT_TRUE(level->interactButton->enabled());
  EXPECT_EQ(Errors(), 0);
}

}  // namespace
}  // namespace wh::test
