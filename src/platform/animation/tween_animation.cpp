/*
 * Moves a transform along a path that is fixed when play begins. DOPlay copies the start value and
 * the points into path_, with matching quaternions in turns_ for rotations; Animate turns elapsed
 * time into a loop number and an eased share, and Apply writes the value for that share. Apply
 * depends on DOPlay having run, which the playing_ check in Animate ensures.
 */
#include "platform/animation/tween_animation.h"

#include <cmath>

namespace wh {

WH_COMPONENT(TweenAnimation) {
  t.Field("kind", &TweenAnimation::kind)
      .Field("points", &TweenAnimation::points)
      .Field("duration", &TweenAnimation::duration)
      .Field("delay", &TweenAnimation::delay)
      .Field("ease", &TweenAnimation::ease)
      .Field("loops", &TweenAnimation::loops)
      .Field("loopType", &TweenAnimation::loopType)
      .Field("relative", &TweenAnimation::relative)
      .Field("world", &TweenAnimation::world)
      .Field("autoPlay", &TweenAnimation::autoPlay)
      .Field("ignoreTimeScale", &TweenAnimation::ignoreTimeScale)
      .Op("DOPlay", &TweenAnimation::DOPlay)
      .Op("DOPause", &TweenAnimation::DOPause)
      .Op("DORestart", &TweenAnimation::DORestart)
      .Op("DOKill", &TweenAnimation::DOKill);
}

float ApplyEase(TweenEase e, float t) {
  t = Clamp01(t);
  switch (e) {
    case TweenEase::Linear:
      return t;
    case TweenEase::InQuad:
      return t * t;
    case TweenEase::OutQuad:
      return t * (2 - t);
    case TweenEase::InOutQuad:
      // Two parabolas meet at the middle: 0.25 gives 0.125 and 0.75 gives 0.875.
      return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case TweenEase::InSine:
      return 1 - std::cos(t * kPi / 2);
    case TweenEase::OutSine:
      return std::sin(t * kPi / 2);
    case TweenEase::InOutSine:
      return 0.5f * (1 - std::cos(t * kPi));
  }
  return t;
}

Vec3 TweenAnimation::Current() const {
  const Transform& tr = gameObject()->transform;
  switch (kind) {
    case TweenKind::Move:
      return world ? tr.position() : tr.localPosition();
    case TweenKind::Rotate:
      return world ? tr.eulerAngles() : tr.localEulerAngles();
    case TweenKind::Scale:
      return tr.localScale();
  }
  return {};
}

void TweenAnimation::DOPlay() {
  // A tween already under way keeps its path and time; this call just lifts a pause.
  if (playing_) {
    paused_ = false;
    return;
  }
  Vec3 start = Current();
  path_.assign(1, start);
  for (Vec3 p : points) path_.push_back(relative ? start + p : p);
  turns_.clear();
  if (kind == TweenKind::Rotate) {
    Transform& tr = gameObject()->transform;
    turns_.push_back(world ? tr.rotation() : tr.localRotation());
    for (size_t i = 1; i < path_.size(); ++i) turns_.push_back(Euler(path_[i]));
  }
  elapsed_ = 0;
  // Makes the first Animate measure from startedAt_ instead of adding a whole frame's delta, part
  // of which may lie before this call.
  fresh_ = true;
  startedAt_ = ignoreTimeScale ? engine().realtime() : engine().time();
  playing_ = true;
  paused_ = false;
}

void TweenAnimation::DORestart() {
  // Clears playing_ first, since DOPlay would otherwise just resume.
  DOKill();
  DOPlay();
}

void TweenAnimation::DOKill() {
  playing_ = false;
  paused_ = false;
}

void TweenAnimation::Start() {
  if (autoPlay) DOPlay();
}

void TweenAnimation::OnEnable() {
  engine().service<AnimationSystem>().Add(this, this);
}

void TweenAnimation::OnDisable() {
  if (auto* s = engine().findService<AnimationSystem>()) s->Remove(this);
}

void TweenAnimation::Apply(float share) {
  size_t segs = path_.size() - 1;
  if (segs == 0) return;
  float x = Clamp01(share) * segs;
  // A share of 1 gives x equal to segs, so the cap keeps i on the last segment with f at 1. With
  // three segments, share 0.5 gives i 1 and f 0.5.
  size_t i = std::min(static_cast<size_t>(x), segs - 1);
  float f = x - static_cast<float>(i);
  Transform& tr = gameObject()->transform;
  switch (kind) {
    case TweenKind::Move: {
      Vec3 p = path_[i] + (path_[i + 1] - path_[i]) * f;
      if (world)
        tr.SetPosition(p);
      else
        tr.SetLocalPosition(p);
      break;
    }
    case TweenKind::Rotate: {
      Quat q = Slerp(turns_[i], turns_[i + 1], f);
      if (world)
        tr.SetRotation(q);
      else
        tr.SetLocalRotation(q);
      break;
    }
    case TweenKind::Scale:
      tr.SetLocalScale(path_[i] + (path_[i + 1] - path_[i]) * f);
      break;
  }
}

void TweenAnimation::Animate(float dt, float unscaledDt) {
  if (!playing_ || paused_) return;
  if (fresh_) {
    double now = ignoreTimeScale ? engine().realtime() : engine().time();
    elapsed_ = std::max(0.0, now - startedAt_);
    fresh_ = false;
  } else {
    elapsed_ += ignoreTimeScale ? unscaledDt : dt;
  }
  double t = elapsed_ - std::max(0.f, delay);
  if (t < 0) return;
  double d = std::max(duration, 1e-4f);
  // The small addend counts a time just short of a boundary as the next loop, which can make t -
  // loop * d slightly negative, hence the max below. With duration 2 and loops 3, t 5 gives loop 2
  // and local 0.5.
  double loop = std::floor(t / d + 1e-6);
  bool done = loops > 0 && loop >= loops;
  float local = done ? 1.f : static_cast<float>(std::max(0.0, t - loop * d) / d);
  long index = done ? loops - 1 : static_cast<long>(loop);
  // A yoyo of two loops finishes on index 1, so its final share is 0 and the object ends back at
  // its start.
  bool backwards = loopType == TweenLoop::Yoyo && (index % 2) == 1;
  float share = ApplyEase(ease, local);
  Apply(backwards ? 1 - share : share);
  if (done) playing_ = false;
}

}  // namespace wh
