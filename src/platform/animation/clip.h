#pragma once
// Animation clips: keyframe tracks on an object and its children, plus events that call
// registered component operations. Clips are immutable once read and shared between players.
//
// A clip (inline in a component field, or a file assets/animations/NAME.clip.json):
//   { "name": "Fade", "length": 1.5, "wrap": "once", "speed": 1,
//     "tracks": [
//       { "path": "Body/Head", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 90, 0]]] },
//       { "path": "", "property": "position", "keys": [[0, [0, 0, 0]], [1.5, [0, 1, 0]]] },
//       { "path": "Blood", "property": "active", "keys": [[0, true], [1, false]] },
//       { "path": "Overlay", "component": "CanvasGroup", "field": "alpha", "keys": [[0, 0], [1.5,
//       1]] } ],
//     "events": [ { "time": 0.3, "op": "FootStepPlay" }, { "time": 1, "op": "Hit", "arg": 2 } ] }
// Keys are [time, value] in ascending time. Paths are relative to the animated object ("" or "."
// is the object itself). Rotation keys are Euler angles, interpolated as quaternions.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/event_list.h"
#include "platform/core/registry.h"

namespace wh {

enum class WrapMode { Once, Loop, Clamp };

struct ClipTrack {
  enum class Kind { Position, Rotation, Scale, Active, Field };
  std::string path;
  Kind kind = Kind::Position;
  std::string component, field;  // Field tracks
  std::vector<float> times;
  std::vector<Vec3> vecs;      // position, scale
  std::vector<Quat> quats;     // rotation
  std::vector<float> numbers;  // active (0 or 1), field values
};

struct ClipEvent {
  float time = 0;
  std::string op;
  Arg arg;
};

struct AnimationClip {
  std::string name;
  float length = 0;
  WrapMode wrap = WrapMode::Once;
  float speed = 1;
  std::vector<ClipTrack> tracks;
  std::vector<ClipEvent> events;
  std::string file;       // set when read from assets/animations
  nlohmann::json source;  // inline data as written, so that copies of an object read it again

  // Reads clip data; throws FieldError (with the JSON pointer of the fault) when it is wrong.
  static std::shared_ptr<AnimationClip> Parse(const nlohmann::json& j);
};

using ClipPtr = std::shared_ptr<const AnimationClip>;

// The clip file assets/animations/NAME.clip.json of the current engine, read once. A missing or
// broken file logs one error (file and line) and gives an empty clip of that name.
ClipPtr LoadClipFile(const std::string& name);

// A clip's place in time: wraps or clamps `time` (clip seconds since it started) to the clip.
double ClipLocalTime(const AnimationClip& c, double time);

// Calls fn(event) for each event passed when the clip's time goes from `from` to `to`
// (unwrapped clip seconds); `from` itself counts when `includeFrom` (the first frame).
template <class F>
void ForEachCrossedEvent(const AnimationClip& c, double from, double to, bool includeFrom, F&& fn);

// Sets one field of a component found by its registered type name, as a float, flag or text.
// The animation module reaches UI, lights and the rest only this way.
class FieldBinding {
 public:
  // False (with the reason in *why) when the object has no such component or field, or the
  // field is not a number, flag or text. Field "enabled" of a type without one is the
  // component's enabled flag.
  bool Bind(GameObject* obj, const std::string& type, const std::string& field, std::string* why);
  bool bound() const { return kind_ != Kind::None && comp_.get() != nullptr; }
  // Flags step from key to key instead of blending.
  bool stepped() const { return kind_ == Kind::Bool || kind_ == Kind::Enabled; }
  // False when the value no longer fits (the binding is then dropped).
  bool SetNumber(float v);
  bool SetText(const std::string& v);
  void reset() { kind_ = Kind::None; }

 private:
  enum class Kind { None, Float, Int, Bool, Text, Enabled };
  Ref<Component> comp_;
  const FieldInfo* info_ = nullptr;
  Kind kind_ = Kind::None;
};

// Object below `root` by a clip path ("" and "." are root itself, "./A/B" and "A/B" a descendant).
GameObject* FindByClipPath(GameObject* root, const std::string& path);

// A clip bound to the objects of one animated object: what each track drives.
class ClipBinding {
 public:
  // Resolves the tracks below `root`; unknown paths and fields warn once per `warned` entry.
  void Bind(GameObject* root, const ClipPtr& clip, std::vector<std::string>& warned);
  // Room for a clip of this many tracks, so that starting it later allocates nothing.
  void Reserve(size_t tracks) { targets_.reserve(tracks); }
  // Applies the pose of clip time `local` (already wrapped).
  void Sample(double local);
  const ClipPtr& clip() const { return clip_; }

 private:
  struct Target {
    const ClipTrack* track = nullptr;
    Ref<GameObject> obj;
    FieldBinding field;
  };
  ClipPtr clip_;
  std::vector<Target> targets_;
};

// Runs clip event `e` on every component of `obj` that has the operation. When none has it, one
// warning per operation name (kept in `warned`).
void FireClipEvent(GameObject* obj, const ClipEvent& e, std::vector<std::string>& warned);

// Logs `text` as a warning the first time `key` is seen in `warned`.
void WarnOnce(std::vector<std::string>& warned, const std::string& key, const std::string& text);

// Enums read from their names in scene data:
//   template <> struct Codec<MyEnum> : NamedEnumCodec<MyEnum> {};  with EnumNames<MyEnum>::list.
template <class E>
struct EnumNames;

template <class E>
struct NamedEnumCodec {
  static void Read(E& v, const json& j, RefResolver&) {
    std::string all;
    for (auto& [n, e] : EnumNames<E>::list) {
      if (j.is_string() && j.get<std::string>() == n) {
        v = e;
        return;
      }
      all += (all.empty() ? "" : ", ") + std::string(n);
    }
    throw FieldError("expected one of " + all);
  }
  static json Write(const E& v, RefResolver&) {
    for (auto& [n, e] : EnumNames<E>::list)
      if (e == v) return n;
    return nullptr;
  }
};

template <>
struct EnumNames<WrapMode> {
  static inline const std::vector<std::pair<const char*, WrapMode>> list = {
      {"once", WrapMode::Once}, {"loop", WrapMode::Loop}, {"clamp", WrapMode::Clamp}};
};
template <>
struct Codec<WrapMode> : NamedEnumCodec<WrapMode> {};

// An optional value: absent or null in scene data is none.
template <class T>
struct Codec<std::optional<T>> {
  static void Read(std::optional<T>& v, const json& j, RefResolver& r) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    T t{};
    Codec<T>::Read(t, j, r);
    v = std::move(t);
  }
  static json Write(const std::optional<T>& v, RefResolver& r) {
    return v ? Codec<T>::Write(*v, r) : json();
  }
};

// A clip field: a name (the file assets/animations/NAME.clip.json) or the clip data inline.
template <>
struct Codec<ClipPtr> {
  static void Read(ClipPtr& v, const json& j, RefResolver&);
  static json Write(const ClipPtr& v, RefResolver&);
};

// ---- template definitions ----

template <class F>
void ForEachCrossedEvent(const AnimationClip& c, double from, double to, bool includeFrom, F&& fn) {
  constexpr double eps = 1e-5;
  double len = c.length;
  bool loop = c.wrap == WrapMode::Loop && len > eps;
  if (!loop) to = std::min(to, len);
  for (const ClipEvent& e : c.events) {
    if (!loop) {
      bool after = includeFrom ? e.time >= from - eps : e.time > from + eps;
      if (after && e.time <= to + eps) fn(e);
      continue;
    }
    // Occurrences e.time + k * len, k >= 0, inside the window.
    double lo = (from - e.time) / len;
    long k0 = includeFrom ? static_cast<long>(std::ceil(lo - eps / len))
                          : static_cast<long>(std::floor(lo + eps / len)) + 1;
    if (k0 < 0) k0 = 0;
    long k1 = static_cast<long>(std::floor((to - e.time + eps) / len));
    for (long k = k0; k <= k1 && k < k0 + 64; ++k) fn(e);
  }
}

// Index of the key at or before `t` among sorted key times, and the blend towards the next one.
size_t KeyAt(const std::vector<float>& times, double t, float* blend);

}  // namespace wh
