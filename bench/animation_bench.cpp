// Per-frame cost of the animation step: many playing clips, and one busy cutscene timeline.
#include <benchmark/benchmark.h>

#include "platform/animation/animation.h"
#include "platform/animation/animation_system.h"
#include "platform/animation/timeline_player.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace wh {
namespace {

// Ten tracks: position, rotation and scale of three children, and the object's active flag.
ClipPtr TenTrackClip() {
  // Three properties on each of three children make nine tracks, and the tenth is the active flag
  // of child A. Each path has to match the name of a child of the object that plays the clip.
  nlohmann::json tracks = nlohmann::json::array();
  for (const char* child : {"A", "B", "C"}) {
    tracks.push_back({{"path", child},
                      {"property", "position"},
                      {"keys", {{0, {0, 0, 0}}, {0.5, {0, 1, 0}}, {1, {0, 0, 0}}}}});
    tracks.push_back({{"path", child},
                      {"property", "rotation"},
                      {"keys", {{0, {0, 0, 0}}, {0.5, {10, 90, 0}}, {1, {0, 180, 0}}}}});
    tracks.push_back(
        {{"path", child}, {"property", "scale"}, {"keys", {{0, {1, 1, 1}}, {1, {2, 2, 2}}}}});
  }
  tracks.push_back({{"path", "A"}, {"property", "active"}, {"keys", {{0, true}}}});
  nlohmann::json clip = {{"name", "Walk"},
                         {"length", 1},
                         {"wrap", "loop"},
                         {"tracks", tracks},
                         {"events", {{{"time", 0.5}, {"op", "Nothing"}}}}};
  return AnimationClip::Parse(clip);
}

void BM_AnimationStep100Clips10Tracks(benchmark::State& state) {
  Log::SetStderr(false);
  Engine engine;
  // One clip is shared by all the walkers, so a single step covers 100 x 10 = 1,000 tracks.
  ClipPtr clip = TenTrackClip();
  for (int i = 0; i < 100; ++i) {
    GameObject* o = engine.CreateObject("Walker" + std::to_string(i));
    for (const char* c : {"A", "B", "C"}) engine.CreateObject(c, o);
    auto* anim = o->AddComponent<Animation>();
    anim->AddClip(clip);
    anim->Play("Walk");
  }
  auto& system = engine.service<AnimationSystem>();
  // Calling the animation step directly, not engine.Frame(), keeps the rest of a frame out of the
  // time. At 1/60 s a step the one-second clip wraps about every 60 steps, so it keeps playing
  // however many iterations run.
  for (auto _ : state) system.OnAnimate(1 / 60.f, 1 / 60.f);
  Log::SetStderr(true);
}
BENCHMARK(BM_AnimationStep100Clips10Tracks)->Unit(benchmark::kMicrosecond);

void BM_TimelineStep20Tracks(benchmark::State& state) {
  Log::SetStderr(false);
  Engine engine;
  GameObject* cs = engine.CreateObject("Cutscene");
  // Switched off while the tracks are added, so that the activation after the loop finds the list
  // complete.
  cs->SetActive(false);
  auto* player = cs->AddComponent<TimelinePlayer>();
  // The last key lies at 54.5 s, about 3,270 steps in; looping keeps the timeline busy in runs
  // longer than that.
  player->wrap = TimelineWrap::Loop;
  for (int i = 0; i < 20; ++i) {
    GameObject* actor = engine.CreateObject("Actor" + std::to_string(i), cs);
    TimelineTrack t;
    t.target = Ref<GameObject>(actor);
    // Twenty actors over four cases give 5 activation, 10 transform and 5 signal tracks.
    switch (i % 4) {
      case 0:
        t.type = TimelineTrackType::Activation;
        t.spans.push_back({0, 50, {}, 1});
        break;
      case 1:
      case 2:
        t.type = TimelineTrackType::Transform;
        for (int k = 0; k < 10; ++k) {
          TimelineKey key;
          key.time = k * 6.f;
          key.position = Vec3{float(k), 0, 0};
          key.rotation = Vec3{0, k * 30.f, 0};
          t.keys.push_back(key);
        }
        break;
      case 3:
        t.type = TimelineTrackType::Signal;
        for (int k = 0; k < 10; ++k) {
          TimelineKey key;
          // Signals fall at 0.5, 6.5 and so on up to 54.5 s, half a second after the transform
          // keys at 0, 6 up to 54 s.
          key.time = k * 6.f + 0.5f;
          t.keys.push_back(std::move(key));
        }
        break;
    }
    player->tracks.push_back(std::move(t));
  }
  cs->SetActive(true);
  auto& system = engine.service<AnimationSystem>();
  for (auto _ : state) system.OnAnimate(1 / 60.f, 1 / 60.f);
  Log::SetStderr(true);
}
BENCHMARK(BM_TimelineStep20Tracks)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wh
