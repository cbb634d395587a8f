// The trigger zones and the impact noises of the story's test level.
#include "actors/collide_event.h"
#include "actors/trigger_events.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/light.h"
#include "story_fixture.h"

namespace wh::test {
namespace {

// Enters zones by moving the player and stepping frames, so most tests here reach the handlers
// through physics rather than by calling them.
class TriggerTest : public StoryTest {
 protected:
  // Walks the player's capsule into the zone and out again.
  void Visit(const std::string& zone) {
    // The starting point has to lie outside the zone, or the second move would not leave it. The
    // frames after each move give physics time to notice the entry and the exit.
    Vec3 away = player->transform().position();
    player->transform().SetPosition(Obj(zone)->transform.position());
    Frames(4);
    player->transform().SetPosition(away);
    Frames(4);
  }
  bool LampOn() { return Obj("HallLamp")->GetComponent<Light>()->enabled(); }
};

TEST_F(TriggerTest, TheWifesZoneStartsHerCutsceneOnceAndHidesItself) {
  LoadStory("true", 0);
  Frames(1);
  Visit("WifeZone");
  EXPECT_TRUE(Shown("WifeCutscene"));
  EXPECT_FALSE(Shown("WifeZone"));
  EXPECT_FALSE(Shown("Enemy/Body"));
}

TEST_F(TriggerTest, AfterHerCutsceneEndedInASavedGameTheZoneDoesNothing) {
  // Stored before the load, which leaves this key alone. The zone still being shown at the end
  // tells an ignored visit from one that fired, since firing hides it.
  engine->prefs().SetString("WifeCutsceneTrigger", "false");
  LoadStory("true", 1);
  Frames(1);
  Visit("WifeZone");
  EXPECT_FALSE(Shown("WifeCutscene"));
  EXPECT_TRUE(Shown("WifeZone"));
}

TEST_F(TriggerTest, AZoneFiresOnceAndAContinuedGameRestoresItsEffectOnce) {
  LoadStory("true", 0);
  Frames(1);
  RunUntil(8);  // the wake-up: the player stands at the spawn point
  EXPECT_FALSE(LampOn());
  Visit("LampZone");
  EXPECT_TRUE(LampOn());
  EXPECT_TRUE(Obj("LampZone")->GetComponent<TriggerEvents>()->activated);
  Visit("LampZone");
  EXPECT_TRUE(LampOn());  // not toggled again
  // LoadStory points the save manager at the same path on both loads, so the second one can
  // restore what is written here.
  Obj("Game")->GetComponent<SaveGameManager>()->Save();
  Frames(2);

  engine->prefs().SetInt("LoadGame", 1);
  LoadStory("true", 1);
  RunUntil(engine->time() + 1.5);  // the save manager restores after one second
  EXPECT_TRUE(Obj("LampZone")->GetComponent<TriggerEvents>()->activated);
  EXPECT_TRUE(LampOn());  // OnSaveEvent once
  // With the 1.5 s above this makes 8.5 s since the load, past the 7.5 s wake-up, so the player is
  // no longer being held or placed when the visit starts.
  RunUntil(engine->time() + 7);
  Visit("LampZone");
  EXPECT_TRUE(LampOn());
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

TEST_F(TriggerTest, TheEscapeZoneStartsTheFinalCutscene) {
  LoadStory("true", 0);
  Obj("EscapeZone")->GetComponent<TriggerEvents>()->isWinTrigger = true;
  Frames(1);
  Visit("EscapeZone");
  EXPECT_TRUE(Shown("FinalCutscene"));
  // The second entry must not start the cutscene again, so its log line is still counted once.
  Visit("EscapeZone");
  EXPECT_EQ(log->Count("cutscene: the escape"), 1);
}

TEST_F(TriggerTest, OnlyThePlayerCountsInAZone) {
  LoadStory("true", 0);
  Frames(1);
  GameObject* box = Obj("TutorialPlate");  // tagged "Interactive"
  auto* zone = Obj("LampZone")->GetComponent<TriggerEvents>();
  // The handler is called directly with the plate's collider, so the result depends on whose
  // collider it is and not on where the objects are.
  zone->OnTriggerEnter(*box->GetComponent<Collider>());
  EXPECT_FALSE(zone->activated);
}

// An impact and what it should cause. Sound and call are separate because a hard impact in the
// tutorial is heard but leaves the enemy alone.
struct ImpactCase {
  const char* name;
  Vec3 velocity;
  bool tutorial;
  bool sound, calls;
};
class Impacts : public TriggerTest, public ::testing::WithParamInterface<ImpactCase> {};

TEST_P(Impacts, AHardImpactSoundsAndCallsTheEnemyUnlessItIsTheTutorials) {
  const ImpactCase& c = GetParam();
  LoadStory("true", 0);
  Frames(1);
  GameObject* o = Obj("TutorialPlate");
  auto* knock = o->GetComponent<CollideEvent>();
  knock->isTutorial = c.tutorial;
  knock->PlateToDrop = false;
  enemy->seePlayer = false;
  // Reset to the origin, so any other value after the impact means the enemy was called.
  enemy->lastSawPoint = {};
  int played = audio().PlayedCount("impact");
  Collision hit;
  hit.relativeVelocity = c.velocity;
  knock->OnCollisionEnter(hit);
  EXPECT_EQ(audio().PlayedCount("impact"), played + (c.sound ? 1 : 0));
  EXPECT_EQ(enemy->lastSawPoint != Vec3{}, c.calls);
}

// The speed has to be strictly above 2, in any direction. (1, 1, 0) has length 1.41 and (0, -2, 0)
// exactly 2, so both stay silent; 2.001 and (3, -4, 0), with length 5, are heard.
INSTANTIATE_TEST_SUITE_P(
    Speeds, Impacts,
    ::testing::Values(ImpactCase{"ExactlyTwo", {0, -2, 0}, false, false, false},
                      ImpactCase{"Soft", {1, 1, 0}, false, false, false},
                      ImpactCase{"JustAbove", {0, -2.001f, 0}, false, true, true},
                      ImpactCase{"Hard", {3, -4, 0}, false, true, true},
                      ImpactCase{"Tutorial", {3, -4, 0}, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerTest, ThePlateCompletesTheFirstTaskOncePerLoad) {
  LoadStory("true", 0);
  Frames(1);
  auto* knock = Obj("TutorialPlate")->GetComponent<CollideEvent>();
  Collision hit;
  hit.relativeVelocity = {0, -4, 0};
  knock->OnCollisionEnter(hit);
  EXPECT_EQ(engine->prefs().GetInt("ObjectiveNumber", 0), 1);
  EXPECT_TRUE(Ticked(0));
  EXPECT_FALSE(knock->playOnce);
  // A marker value: a second completion would show whether it stored 1 again or added 1 to make 5.
  engine->prefs().SetInt("ObjectiveNumber", 4);
  knock->OnCollisionEnter(hit);
  EXPECT_EQ(engine->prefs().GetInt("ObjectiveNumber", 0), 4);
  LoadStory("true", 0);
  Frames(1);
  // playOnce is true until the first completion turns it off. The reload builds a new component,
  // so the plate is ready again.
  EXPECT_TRUE(Obj("TutorialPlate")->GetComponent<CollideEvent>()->playOnce);
}

}  // namespace
}  // namespace wh::test
