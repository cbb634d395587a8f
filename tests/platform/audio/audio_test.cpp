#include <gtest/gtest.h>

#include <cstdlib>

#include "audio_fixture.h"
#include "platform/core/registry.h"
#include "platform/physics/collider.h"

namespace wh::test {
namespace {

TEST_P(AudioTest, OpensTheDeviceItWasAllowed) {
  const char* drivers = std::getenv("ALSOFT_DRIVERS");
  if (GetParam() == Device::Null && !(drivers && std::string_view(drivers) == "null"))
    GTEST_SKIP() << "run through ctest, which selects OpenAL's null device";
  EXPECT_EQ(audio().deviceOpen(), GetParam() == Device::Null);
  EXPECT_EQ(Errors(), 0);
}

TEST_P(AudioTest, OneShotsOverlapEachOtherAndThePlayedClip) {
  auto* s = Source("Ui");
  s->clip = ToneClip("music", 2.f);
  auto click = ToneClip("click", 0.1f);
  s->Play();
  s->PlayOneShot(click);
  Frames(1);
  s->PlayOneShot(click);  // a second click while the first still rings
  EXPECT_EQ(Count("click"), 2);
  EXPECT_EQ(Count("music"), 1);
  const PlayingSound* m = Find("music");
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->oneShot);
  EXPECT_EQ(m->object, "Ui");
  EXPECT_EQ(m->source, s);

  // Play again restarts the clip instead of stacking it; the one-shots go on.
  s->Play();
  EXPECT_EQ(Count("music"), 1);
  EXPECT_EQ(Count("click"), 2);
  Seconds(0.2f);
  EXPECT_EQ(Count("click"), 0);
  EXPECT_TRUE(s->isPlaying());
}

TEST_P(AudioTest, VolumeStaysWithinZeroAndOne) {
  struct Case {
    float set;
    float want;
  } cases[] = {{0.4f, 0.4f}, {1.5f, 1.f}, {-0.2f, 0.f}, {NAN, 0.f}, {INFINITY, 1.f}};
  auto* s = Source("S");
  for (auto c : cases) {
    s->volume = c.set;
    EXPECT_FLOAT_EQ(s->volume, c.want) << "set " << c.set;
  }
  // Fading in by steps stops at 1, as the danger ambience relies on.
  s->volume = 0.9f;
  for (int i = 0; i < 10; ++i) s->volume += 0.05f;
  EXPECT_FLOAT_EQ(s->volume, 1.f);
  s->volume -= 3.f;
  EXPECT_FLOAT_EQ(s->volume, 0.f);

  s->volume = 0.5f;
  s->PlayOneShot(ToneClip("loud", 1.f), 4.f);  // the scale is clamped too
  Audio::PlayClipAtPoint(ToneClip("point", 1.f), {}, 7.f);
  ASSERT_TRUE(Find("loud"));
  EXPECT_FLOAT_EQ(Find("loud")->volume, 0.5f);
  EXPECT_FLOAT_EQ(Find("point")->volume, 1.f);
}

TEST_P(AudioTest, MasterVolumeScalesEverySound) {
  auto* a = Source("A");
  auto* b = Source("B");
  a->clip = ToneClip("a", 5.f);
  b->clip = ToneClip("b", 5.f);
  b->volume = 0.5f;
  a->Play();
  b->Play();
  Audio::PlayClipAtPoint(ToneClip("p", 5.f), {}, 0.8f);
  AudioListener::volume = 0.5f;
  Frames(1);
  EXPECT_FLOAT_EQ(Find("a")->volume, 0.5f);
  EXPECT_FLOAT_EQ(Find("b")->volume, 0.25f);
  EXPECT_FLOAT_EQ(Find("p")->volume, 0.4f);
  AudioListener::volume = 0.f;
  EXPECT_FLOAT_EQ(Find("a")->volume, 0.f);
  AudioListener::volume = 3.f;  // more than 1 is full volume, no louder
  EXPECT_FLOAT_EQ(Find("a")->volume, 1.f);
  EXPECT_TRUE(a->isPlaying());  // silence is not stopping
}

TEST_P(AudioTest, GlobalPauseHoldsVoicesWhereTheyAre) {
  auto* s = Source("S");
  s->clip = ToneClip("tone", 1.f);
  auto* menu = Source("Menu");
  menu->ignoreListenerPause = true;
  menu->clip = ToneClip("menu", 1.f);
  s->Play();
  menu->Play();
  Audio::PlayClipAtPoint(ToneClip("point", 1.f), {});
  Seconds(0.5f);
  AudioListener::pause = true;
  engine->timeScale = 0;  // the game's pause also stops time; sounds hold by the listener pause
  Seconds(5.f);
  const PlayingSound* p = Find("tone");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->paused);
  EXPECT_NEAR(p->time, 0.5f, 0.02f);
  EXPECT_TRUE(Find("point") && Find("point")->paused);
  EXPECT_EQ(Find("menu"), nullptr);  // it ignored the pause and has finished
  // A sound started while paused waits too.
  s->PlayOneShot(ToneClip("late", 0.2f));
  Seconds(1.f);
  EXPECT_TRUE(Find("late") && Find("late")->paused);

  AudioListener::pause = false;
  Seconds(0.4f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FALSE(Find("tone")->paused);
  Seconds(0.15f);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Find("point"), nullptr);
  EXPECT_EQ(Find("late"), nullptr);
}

TEST_P(AudioTest, TimeScaleDoesNotSlowSounds) {
  auto* s = Source("S");
  s->clip = ToneClip("tone", 0.5f);
  s->Play();
  engine->timeScale = 0;
  Seconds(0.6f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_P(AudioTest, SourcePauseAndResume) {
  auto* s = Source("S");
  s->clip = ToneClip("tone", 0.5f);
  s->Play();
  Seconds(0.25f);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  Seconds(2.f);
  ASSERT_TRUE(Find("tone"));
  EXPECT_TRUE(Find("tone")->paused);
  s->UnPause();
  Seconds(0.2f);
  EXPECT_TRUE(s->isPlaying());
  Seconds(0.1f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_P(AudioTest, InactiveObjectOrDisabledSourceIsSilent) {
  auto* s = Source("S");
  s->clip = ToneClip("loop", 0.3f);
  s->loop = true;
  s->playOnAwake = true;
  s->Play();
  s->PlayOneShot(ToneClip("shot", 1.f));
  Frames(2);
  s->gameObject()->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(audio().playing().empty());
  s->Play();
  s->PlayOneShot(ToneClip("shot", 1.f));
  Frames(2);
  EXPECT_TRUE(audio().playing().empty());

  // Back on: playOnAwake starts the clip again.
  s->gameObject()->SetActive(true);
  EXPECT_TRUE(s->isPlaying());

  // A parent going inactive counts too, and so does disabling only the component.
  GameObject* parent = Make("Parent");
  s->gameObject()->SetParent(parent);
  parent->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  parent->SetActive(true);
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_FALSE(s->isPlaying());
}

TEST_P(AudioTest, LoopingKeepsPlayingAndAOneOffEndsAfterItsLength) {
  auto* looped = Source("Loop");
  looped->clip = ToneClip("loop", 0.25f);
  looped->loop = true;
  auto* once = Source("Once");
  once->clip = ToneClip("once", 0.5f);
  looped->Play();
  once->Play();
  Seconds(0.45f);
  EXPECT_TRUE(once->isPlaying());
  Seconds(0.1f);
  EXPECT_FALSE(once->isPlaying());
  Seconds(10.f);
  EXPECT_TRUE(looped->isPlaying());
  const PlayingSound* p = Find("loop");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->loop);
  EXPECT_LT(p->time, 0.25f);
  looped->Stop();
  EXPECT_FALSE(looped->isPlaying());
  EXPECT_EQ(Find("loop"), nullptr);
}

TEST_P(AudioTest, PitchChangesHowLongAClipLasts) {
  auto* s = Source("S");
  s->clip = ToneClip("tone", 1.f);
  s->pitch = 2.f;
  s->Play();
  Seconds(0.55f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_P(AudioTest, PositionFollowsTheObjectAndDistanceFadesSpatialSounds) {
  GameObject* ear = Make("Camera");
  ear->AddComponent<AudioListener>();
  ear->transform.SetPosition({10, 0, 0});
  auto* s = Source("Enemy", {14, 0, 0});
  s->clip = ToneClip("steps", 5.f);
  s->spatialBlend = 1.f;
  s->Play();
  Frames(1);
  EXPECT_FLOAT_EQ(Find("steps")->volume, 0.25f);  // 1 m / 4 m
  s->transform().SetPosition({10, 0, 2});
  Frames(1);
  EXPECT_EQ(Find("steps")->position, Vec3(10, 0, 2));
  EXPECT_FLOAT_EQ(Find("steps")->volume, 0.5f);
  s->spatialBlend = 0.5f;
  EXPECT_FLOAT_EQ(Find("steps")->volume, 0.75f);
  s->spatialBlend = 0.f;
  s->transform().SetPosition({1000, 0, 0});
  EXPECT_FLOAT_EQ(Find("steps")->volume, 1.f);
  s->spatialBlend = 1.f;
  s->maxDistance = 10.f;  // no fall-off beyond the far distance
  EXPECT_FLOAT_EQ(Find("steps")->volume, 0.1f);

  // A clip at a point is fully spatial and stays where it was put.
  Audio::PlayClipAtPoint(ToneClip("thud", 1.f), {10, 0, 8});
  const PlayingSound* t = Find("thud");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->oneShot);
  EXPECT_EQ(t->source, nullptr);
  EXPECT_EQ(t->position, Vec3(10, 0, 8));
  EXPECT_FLOAT_EQ(t->volume, 0.125f);
}

TEST_P(AudioTest, DestroyedSourceEndsItsSoundsAndHistoryRemembersThem) {
  auto* s = Source("Door");
  s->PlayOneShot(ToneClip("creak", 3.f));
  Audio::PlayClipAtPoint(ToneClip("creak", 0.05f), {1, 2, 3});
  engine->Destroy(s->gameObject());
  Frames(10);
  EXPECT_EQ(Count("creak"), 0);
  EXPECT_EQ(audio().PlayedCount("creak"), 2);
  EXPECT_EQ(audio().history().front().object, "Door");
  EXPECT_EQ(audio().history().back().position, Vec3(1, 2, 3));
}

TEST_P(AudioTest, ManyVoicesAreAllTracked) {
  auto clip = ToneClip("swarm", 1.f);
  for (int i = 0; i < 400; ++i) Audio::PlayClipAtPoint(clip, {float(i), 0, 0});
  Frames(2);
  EXPECT_EQ(Count("swarm"), 400);
  // With a device that has fewer voices, the rest are tracked silently with one warning.
  EXPECT_LE(log->Count("no more voices"), 1);
  Seconds(1.1f);
  EXPECT_EQ(Count("swarm"), 0);
  EXPECT_EQ(Errors(), 0);
}

// Scene data writes clips by name; the registered operations play and stop.
class NoRefs : public RefResolver {
 public:
  void Resolve(const json&, std::function<void(GameObject*)>) override {}
  json Write(const GameObject*) override { return nullptr; }
};

TEST_P(AudioTest, RegisteredFieldsAndOperations) {
  const ComponentType* t = TypeRegistry::Find("AudioSource");
  ASSERT_TRUE(t);
  GameObject* o = Make("Ambience");
  auto* s = static_cast<AudioSource*>(o->AddComponent("AudioSource"));
  ASSERT_TRUE(s);
  NoRefs refs;
  t->field("clip")->read(s, "danger_loop", refs);
  t->field("volume")->read(s, 2.5, refs);
  t->field("loop")->read(s, true, refs);
  t->field("spatialBlend")->read(s, 0.3, refs);
  ASSERT_TRUE(s->clip);
  EXPECT_EQ(s->clip->name, "danger_loop");
  EXPECT_GT(s->clip->length(), 1.f);
  EXPECT_FLOAT_EQ(s->volume, 1.f);
  EXPECT_EQ(t->field("clip")->write(s, refs), "danger_loop");
  EXPECT_TRUE(TypeRegistry::Call(s, "Play"));
  EXPECT_TRUE(s->isPlaying());
  EXPECT_TRUE(TypeRegistry::Call(s, "PlayOneShot", Arg{std::string("button_click")}));
  EXPECT_EQ(Count("button_click"), 1);
  EXPECT_TRUE(TypeRegistry::Call(s, "Stop"));
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(TypeRegistry::Find("AudioListener"));
  // The same name is the same clip.
  EXPECT_EQ(AudioClip::Load("danger_loop"), s->clip);
  EXPECT_EQ(Errors(), 0);

  // Lists of clips, as game components hold them; an unknown name is an error line and a
  // silent clip, not a rejected scene.
  std::vector<AudioClipPtr> clips;
  Codec<std::vector<AudioClipPtr>>::Read(clips, json{"creak_1", "no_such_sound", nullptr}, refs);
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_FALSE(clips[0]->empty());
  EXPECT_TRUE(clips[1]->empty());
  EXPECT_EQ(clips[2], nullptr);
  EXPECT_EQ(Errors(), 1);
  EXPECT_THROW(t->field("clip")->read(s, 3, refs), FieldError);
}

// Her footsteps four metres away: heard less through a closed door than in the open, less again
// through a wall and the door, and as in the open once the door swings away.
TEST_P(AudioTest, WallsAndClosedDoorsMuffleASourceThatAsksForIt) {
  GameObject* ear = Make("Camera");
  ear->AddComponent<AudioListener>();
  ear->transform.SetPosition({0, 1.6f, 0});
  auto* s = Source("Enemy", {0, 1.6f, 4});
  s->clip = ToneClip("enemy_step", 60.f);
  s->spatialBlend = 1.f;
  s->occlusion = 0.6f;
  s->Play();
  // A door turning about its hinge at x = -0.6, with a collider on each face as the house has.
  GameObject* hinge = Make("Door");
  hinge->transform.SetPosition({-0.6f, 0, 2});
  for (float x : {-0.04f, 0.04f}) {
    GameObject* side = Make("Side", hinge);
    side->transform.SetLocalPosition({0.6f, 1.15f, x});
    side->AddComponent<BoxCollider>()->size = {1.1f, 2.3f, 0.04f};
  }
  GameObject* wall = Make("Wall");
  wall->transform.SetPosition({0, 1.5f, 3});
  wall->AddComponent<BoxCollider>()->size = {4, 3, 0.1f};
  auto heard = [&] {
    Frames(1);
    const PlayingSound* p = Find("enemy_step");
    return p ? p->volume : -1.f;
  };

  wall->SetActive(false);
  hinge->SetActive(false);
  float open = heard();
  EXPECT_NEAR(open, 0.25f, 1e-4f);  // 1 m / 4 m, nothing in the way
  hinge->SetActive(true);
  float closed = heard();
  wall->SetActive(true);
  float both = heard();
  EXPECT_LT(closed, open * 0.5f);
  EXPECT_GT(closed, 0.f);
  EXPECT_LT(both, closed);
  wall->SetActive(false);
  hinge->transform.SetEulerAngles({0, 90, 0});  // opened: the door stands along the wall
  EXPECT_NEAR(heard(), open, 1e-4f);
  // A source that does not ask is heard through anything, as before.
  hinge->transform.SetEulerAngles({0, 0, 0});
  s->occlusion = 0.f;
  EXPECT_NEAR(heard(), open, 1e-4f);
}

// The walls' rays are not cast on every frame while nothing static moves; a listener who walks
// behind a wall, or a source carried behind one, must still be heard muffled within a few
// frames, and clear again once in the open.
TEST_P(AudioTest, MovingBehindAWallIsHeardWithinAFewFrames) {
  GameObject* ear = Make("Camera");
  ear->AddComponent<AudioListener>();
  ear->transform.SetPosition({0, 1.6f, 0});
  auto* s = Source("Clock", {0, 1.6f, 4});
  s->clip = ToneClip("clock_tick", 60.f);
  s->spatialBlend = 1.f;
  s->minDistance = 10.f;  // the fall-off out of the way: only walls change what is heard
  s->occlusion = 0.5f;
  s->Play();
  GameObject* wall = Make("Wall");  // from x = 1 to x = 5, between z = 2 and 4
  wall->transform.SetPosition({3, 1.5f, 2});
  wall->AddComponent<BoxCollider>()->size = {4, 3, 0.1f};
  auto volume = [&] {
    const PlayingSound* p = Find("clock_tick");
    return p ? p->volume : -1.f;
  };
  auto walk = [&](GameObject* who, Vec3 to) {
    Vec3 from = who->transform.position();
    for (int i = 1; i <= 10; ++i) {
      who->transform.SetPosition(Lerp(from, to, i / 10.f));
      Frames(1);
    }
    Frames(10);  // a sixth of a second
  };
  Frames(1);
  EXPECT_NEAR(volume(), 1.f, 1e-4f);
  walk(ear, {3, 1.6f, 0});  // the wall now stands between
  EXPECT_NEAR(volume(), 0.5f, 1e-4f);
  walk(ear, {0, 1.6f, 0});
  EXPECT_NEAR(volume(), 1.f, 1e-4f);
  walk(s->gameObject(), {3, 1.6f, 4});  // the source carried behind it
  EXPECT_NEAR(volume(), 0.5f, 1e-4f);
  EXPECT_EQ(Errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioTest, ::testing::Values(Device::Null, Device::None),
                         DeviceName);

}  // namespace
}  // namespace wh::test
