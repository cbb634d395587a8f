#pragma once
// TweenAnimation: moves, turns or scales its object through points over a duration.
//
//   { "type": "TweenAnimation", "kind": "move", "points": [[0, 1, 0], [0, 1, 2]],
//     "duration": 2, "ease": "inOutSine", "loops": -1, "loopType": "yoyo",
//     "relative": true, "autoPlay": true }
// The path starts at the object's value when it plays and passes each point in turn, every
// segment taking an equal share of the duration; the easing applies to the whole path. Points are
// positions, Euler angles or scales (local unless "world"), offsets from the start if "relative".
// loops: 1 plays once, N plays N times, -1 forever; "yoyo" plays every other loop backwards.
#include <string>
#include <vector>

#include "platform/animation/animation_system.h"
#include "platform/animation/clip.h"
#include "platform/core/component.h"

namespace wh {

enum class TweenKind { Move, Rotate, Scale };
enum class TweenEase { Linear, InQuad, OutQuad, InOutQuad, InSine, OutSine, InOutSine };
enum class TweenLoop { Restart, Yoyo };

// The eased share 0..1 of a tween at share t of its time.
float ApplyEase(TweenEase e, float t);

class TweenAnimation : public Component, public Animated {
 public:
  TweenKind kind = TweenKind::Move;
  std::vector<Vec3> points;
  float duration = 1;
  float delay = 0;
  TweenEase ease = TweenEase::Linear;
  int loops = 1;
  TweenLoop loopType = TweenLoop::Restart;
  bool relative = false;
  bool world = false;
  bool autoPlay = true;  // plays when the component starts
  bool ignoreTimeScale = false;

  // Plays from the start (from where the object is now), or resumes a paused tween.
  void DOPlay();
  void DOPause() { paused_ = true; }
  void DORestart();
  // Stops the tween where it is; a later DOPlay starts it afresh.
  void DOKill();
  bool isPlaying() const { return playing_ && !paused_; }
  double elapsed() const { return elapsed_; }

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Animate(float dt, float unscaledDt) override;

 private:
  Vec3 Current() const;
  void Apply(float share);

  bool playing_ = false, paused_ = false;
  double elapsed_ = 0;
  bool fresh_ = false;
  double startedAt_ = 0;
  std::vector<Vec3> path_;  // start value, then the points
  std::vector<Quat> turns_;
};

template <>
struct EnumNames<TweenKind> {
  static inline const std::vector<std::pair<const char*, TweenKind>> list = {
      {"move", TweenKind::Move}, {"rotate", TweenKind::Rotate}, {"scale", TweenKind::Scale}};
};
template <>
struct Codec<TweenKind> : NamedEnumCodec<TweenKind> {};
template <>
struct EnumNames<TweenEase> {
  static inline const std::vector<std::pair<const char*, TweenEase>> list = {
      {"linear", TweenEase::Linear},      {"inQuad", TweenEase::InQuad},
      {"outQuad", TweenEase::OutQuad},    {"inOutQuad", TweenEase::InOutQuad},
      {"inSine", TweenEase::InSine},      {"outSine", TweenEase::OutSine},
      {"inOutSine", TweenEase::InOutSine}};
};
template <>
struct Codec<TweenEase> : NamedEnumCodec<TweenEase> {};
template <>
struct EnumNames<TweenLoop> {
  static inline const std::vector<std::pair<const char*, TweenLoop>> list = {
      {"restart", TweenLoop::Restart}, {"yoyo", TweenLoop::Yoyo}};
};
template <>
struct Codec<TweenLoop> : NamedEnumCodec<TweenLoop> {};

}  // namespace wh
