#pragma once
// TimelinePlayer: a cutscene. Tracks switch objects on and off, move them, cut between cameras,
// fade, show subtitles, slow time, send navigation agents and call operations at set times.
//
//   { "type": "TimelinePlayer", "playOnAwake": true, "duration": 12,
//     "tracks": [
//       { "type": "activation", "target": "./Actors/Wife", "spans": [ { "start": 0, "end": 8 } ] },
//       { "type": "camera", "spans": [ { "start": 0, "end": 4, "camera": "./CamA" },
//                                      { "start": 4, "end": 12, "camera": "./CamB" } ] },
//       { "type": "transform", "target": "./Actors/Wife", "world": true,
//         "keys": [ { "time": 0, "position": [0, 0, 0], "rotation": [0, 90, 0] },
//                   { "time": 3, "position": [2, 0, 0] } ] },
//       { "type": "float", "target": "/UI/Fade", "component": "CanvasGroup", "field": "alpha",
//         "keys": [ { "time": 11, "value": 0 }, { "time": 12, "value": 1 } ] },
//       { "type": "text", "target": "/UI/Subtitle", "keys": [ { "time": 1, "text": "Who is there?"
//       } ] }, { "type": "timeScale", "spans": [ { "start": 5, "end": 6, "scale": 0.5 } ] }, {
//       "type": "navigation", "target": "./Actors/Police", "keys": [ { "time": 2, "destination":
//       "/Door" } ] }, { "type": "signal", "keys": [ { "time": 9, "calls": [ { "target":
//       "/GameManager",
//             "component": "SoundManager", "op": "Scream" } ] } ] },
//       { "type": "subtitle", "target": "/UI/Subtitles", "component": "Captions", "op": "Say",
//         "spans": [ { "start": 1, "end": 3.5, "text": "Who is there?" } ] } ] }
// A subtitle track calls `op` of the target's `component` with a span's text when the span
// begins and with "" when it ends (or the timeline stops), so the display owns how lines look.
// "tracks" may also name a timeline file instead: "tracks": "Police" reads
// assets/timelines/Police.timeline.json, an object { "tracks": [ ... ] } whose object paths are
// read from the player's object like inline ones. A file that cannot be read or has a broken
// track logs one error naming file, line and field and gives an empty timeline (it ends at once).
// Time: the timeline runs on scaled time ("updateMode": "game"), so a pause holds it and its own
// time-scale spans slow it with the rest of the game; "unscaled" runs it on real time.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/animation/animation_system.h"
#include "platform/animation/clip.h"
#include "platform/core/component.h"

namespace wh {

enum class TimelineTrackType {
  Activation,
  Camera,
  Transform,
  Float,
  Text,
  TimeScale,
  Navigation,
  Signal,
  Subtitle
};
enum class TimelineWrap { None, Hold, Loop };
enum class TimelineUpdate { Game, Unscaled };
enum class TimelineAfter { Leave, Active, Inactive, Revert };

struct TimelineSpan {
  float start = 0, end = 0;
  Ref<GameObject> camera;  // camera tracks
  float scale = 1;         // time-scale tracks
  std::string text;        // subtitle tracks
  static void Reflect(StructFields<TimelineSpan>& f) {
    f.Field("start", &TimelineSpan::start)
        .Field("end", &TimelineSpan::end)
        .Field("camera", &TimelineSpan::camera)
        .Field("scale", &TimelineSpan::scale)
        .Field("text", &TimelineSpan::text);
  }
};

struct TimelineKey {
  float time = 0;
  std::optional<Vec3> position, rotation;  // transform tracks (rotation in Euler angles)
  float value = 0;                         // float tracks
  std::string text;                        // text tracks
  Ref<GameObject> destination;             // navigation tracks
  EventList calls;                         // signal tracks
  static void Reflect(StructFields<TimelineKey>& f) {
    f.Field("time", &TimelineKey::time)
        .Field("position", &TimelineKey::position)
        .Field("rotation", &TimelineKey::rotation)
        .Field("value", &TimelineKey::value)
        .Field("text", &TimelineKey::text)
        .Field("destination", &TimelineKey::destination)
        .Field("calls", &TimelineKey::calls);
  }
};

struct TimelineTrack {
  TimelineTrackType type = TimelineTrackType::Activation;
  Ref<GameObject> target;
  std::string component, field;                // float tracks; text tracks default to Text.text
  std::string op;                              // subtitle tracks: called with each line
  bool world = false;                          // transform tracks: world position and rotation
  TimelineAfter after = TimelineAfter::Leave;  // activation tracks, when the timeline stops
  std::vector<TimelineSpan> spans;
  std::vector<TimelineKey> keys;
  static void Reflect(StructFields<TimelineTrack>& f) {
    f.Field("type", &TimelineTrack::type)
        .Field("target", &TimelineTrack::target)
        .Field("component", &TimelineTrack::component)
        .Field("field", &TimelineTrack::field)
        .Field("op", &TimelineTrack::op)
        .Field("world", &TimelineTrack::world)
        .Field("after", &TimelineTrack::after)
        .Field("spans", &TimelineTrack::spans)
        .Field("keys", &TimelineTrack::keys);
  }
};

// A timeline's tracks, written inline or read from a timeline file (`file` is then its name).
struct TimelineTracks : std::vector<TimelineTrack> {
  using std::vector<TimelineTrack>::vector;
  TimelineTracks(std::vector<TimelineTrack> v) : std::vector<TimelineTrack>(std::move(v)) {}
  std::string file;
};

template <>
struct Codec<TimelineTracks> {
  static void Read(TimelineTracks& v, const json& j, RefResolver& r);
  static json Write(const TimelineTracks& v, RefResolver& r);
};

// Listeners told which player stopped.
class TimelineEvent {
 public:
  using Listener = std::function<void(class TimelinePlayer&)>;
  int Add(Listener l);
  void Remove(int id);
  int count() const { return static_cast<int>(listeners_.size()); }
  void Invoke(TimelinePlayer& p);

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int next_ = 1;
};

class TimelinePlayer : public Component, public Animated {
 public:
  bool playOnAwake = true;  // plays whenever the object becomes active
  float fixedDuration = 0;  // "duration"; 0: the end of the last track
  TimelineWrap wrap = TimelineWrap::None;
  TimelineUpdate updateMode = TimelineUpdate::Game;
  TimelineTracks tracks;
  EventList onStopped;  // scene bindings, run after the `stopped` listeners

  // Fires once each time a playing timeline ends, is stopped or its object is deactivated.
  TimelineEvent stopped;
  double time = 0;  // seconds since the start

  void Play();  // from the start; nothing when already playing
  void Stop();  // leaves objects as they are, restores the time scale, fires `stopped`
  // Jumps to the end: every track takes its last state, signals and agent moves passed over do
  // not fire, then the timeline stops as if it had played out (`stopped` fires once).
  void Skip();
  void Pause() { paused_ = playing_; }
  void Resume() { paused_ = false; }
  bool isPlaying() const { return playing_; }
  // Whether the last stop came from reaching the end (played out or skipped), not from Stop()
  // or the object being hidden part way.
  bool reachedEnd() const { return reachedEnd_; }
  float duration() const;

  void OnEnable() override;
  void OnDisable() override;
  void Animate(float dt, float unscaledDt) override;

 private:
  struct TrackState {
    FieldBinding field;
    Ref<Component> agent;  // navigation tracks; subtitle tracks: the component called
    int lastText = -1;
    std::vector<char> inside;  // per span, time-scale tracks
    std::vector<float> savedScale;
    bool wasActive = false;
    std::vector<float> posTimes, rotTimes;  // transform tracks
    std::vector<Vec3> positions;
    std::vector<Quat> rotations;
  };
  void Bind();
  void Evaluate(double prev, double now, bool first);
  void EndDilation();
  void Finish();

  void Say(size_t track, const std::string& line);
  bool playing_ = false, paused_ = false, fresh_ = false, skipping_ = false;
  bool reachedEnd_ = false;
  double startedAt_ = 0;
  double Now() const;
  std::vector<TrackState> state_;
  std::vector<std::string> warned_;
};

#define WH_TIMELINE_NAMES(E, ...)                                                  \
  template <>                                                                      \
  struct EnumNames<E> {                                                            \
    static inline const std::vector<std::pair<const char*, E>> list = __VA_ARGS__; \
  };                                                                               \
  template <>                                                                      \
  struct Codec<E> : NamedEnumCodec<E> {};
WH_TIMELINE_NAMES(TimelineTrackType, {{"activation", TimelineTrackType::Activation},
                                      {"camera", TimelineTrackType::Camera},
                                      {"transform", TimelineTrackType::Transform},
                                      {"float", TimelineTrackType::Float},
                                      {"text", TimelineTrackType::Text},
                                      {"timeScale", TimelineTrackType::TimeScale},
                                      {"navigation", TimelineTrackType::Navigation},
                                      {"signal", TimelineTrackType::Signal},
                                      {"subtitle", TimelineTrackType::Subtitle}})
WH_TIMELINE_NAMES(TimelineWrap, {{"none", TimelineWrap::None},
                                 {"hold", TimelineWrap::Hold},
                                 {"loop", TimelineWrap::Loop}})
WH_TIMELINE_NAMES(TimelineUpdate,
                  {{"game", TimelineUpdate::Game}, {"unscaled", TimelineUpdate::Unscaled}})
WH_TIMELINE_NAMES(TimelineAfter, {{"leave", TimelineAfter::Leave},
                                  {"active", TimelineAfter::Active},
                                  {"inactive", TimelineAfter::Inactive},
                                  {"revert", TimelineAfter::Revert}})
#undef WH_TIMELINE_NAMES

}  // namespace wh
