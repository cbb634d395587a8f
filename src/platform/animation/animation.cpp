/*
 * Plays one clip at a time from a list of named states built once from the scene's clips. While
 * enabled, the component is stepped by AnimationSystem, which calls Animate to advance the time,
 * pose the objects and fire the clip's events. Events can call back into this class, so StartState
 * and Stop advance generation_, and Animate compares it to notice that its clip is no longer the
 * current one.
 */
#include "platform/animation/animation.h"

namespace wh {

WH_COMPONENT(Animation) {
  t.Field("clips", &Animation::clips)
      .Field("clip", &Animation::clip)
      .Field("playAutomatically", &Animation::playAutomatically)
      .Op("Play", &Animation::PlayClip)
      .Op("PlayDefault", static_cast<bool (Animation::*)()>(&Animation::Play))
      .Op("Stop", &Animation::Stop);
}

// Runs on first need, from Awake, AddClip or Require, so calls made before Awake work too. Of two
// clips with one name, the first is kept.
void Animation::Build() {
  built_ = true;
  for (auto& c : clips)
    if (c && Index(c->name) < 0) states_.push_back({c->name, c, c->speed});
  for (auto& s : states_)
    if (s.clip) binding_.Reserve(s.clip->tracks.size());
}

void Animation::Awake() {
  if (!built_) Build();
}

void Animation::AddClip(ClipPtr c, const std::string& name) {
  if (!built_) Build();
  if (!c) return;
  binding_.Reserve(c->tracks.size());
  std::string n = name.empty() ? c->name : name;
  int i = Index(n);
  if (i >= 0) {
    // The binding still belongs to the old clip, so playback ends when its state is replaced.
    if (i == playing_) playing_ = -1;
    states_[i] = {n, c, c->speed};
  } else {
    states_.push_back({n, c, c->speed});
  }
}

int Animation::Index(const std::string& name) const {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}

int Animation::Require(const std::string& name) {
  if (!built_) Build();
  int i = Index(name);
  if (i < 0)
    WarnOnce(warned_, "clip:" + name,
             fmt::format("Animation on '{}' has no clip '{}'", gameObject()->Path(), name));
  return i;
}

const AnimationClip* Animation::GetClip(const std::string& name) const {
  int i = Index(name);
  return i >= 0 ? states_[i].clip.get() : nullptr;
}

std::string Animation::playingClip() const {
  return playing_ >= 0 ? states_[playing_].name : "";
}

bool Animation::Play(const std::string& name) {
  int i = Require(name);
  if (i < 0) return false;
  if (i != playing_) StartState(i);
  return true;
}

bool Animation::Play() {
  return Play(clip);
}

// Notes the engine time, from which the first Animate measures how long the clip has already run.
void Animation::StartState(int index) {
  playing_ = index;
  time_ = 0;
  fresh_ = true;
  startedAt_ = engine().time();
  ++generation_;
  binding_.Bind(gameObject(), states_[index].clip, warned_);
}

void Animation::Stop() {
  playing_ = -1;
  ++generation_;
}

bool Animation::IsPlaying(const std::string& name) const {
  return playing_ >= 0 && states_[playing_].name == name;
}

float Animation::GetClipLength(const std::string& name) {
  int i = Require(name);
  return i >= 0 ? states_[i].clip->length : 0.f;
}

// A speed that is not finite is ignored. A negative one is stored but counts as 0 in Animate.
void Animation::SetSpeed(const std::string& name, float speed) {
  int i = Require(name);
  if (i >= 0 && std::isfinite(speed)) states_[i].speed = speed;
}

float Animation::GetSpeed(const std::string& name) {
  int i = Require(name);
  return i >= 0 ? states_[i].speed : 0.f;
}

void Animation::OnEnable() {
  engine().service<AnimationSystem>().Add(this, this);
  if (playAutomatically && !clip.empty()) Play(clip);
}

void Animation::OnDisable() {
  if (auto* s = engine().findService<AnimationSystem>()) s->Remove(this);
  Stop();
}

void Animation::Animate(float dt, float /*unscaledDt*/) {
  if (playing_ < 0) return;
  const State& s = states_[playing_];
  const AnimationClip& c = *s.clip;
  double prev = time_;
  bool first = fresh_;
  // A clip started during this frame's earlier steps begins at 0; one started between frames
  // has already run for this frame's time, like a wait started then.
  double run = first ? engine().time() - startedAt_ : double(dt);
  // With speed 2, a step of 0.02 s adds 0.04 s. Both factors are held at 0 or more, so clip time
  // never runs backwards.
  time_ += std::max(0.0, run) * std::max(0.f, s.speed);
  fresh_ = false;
  binding_.Sample(ClipLocalTime(c, time_));
  // Events may play another clip, stop this one or disable the component: stop firing then.
  int gen = generation_;
  // Holds the clip alive while its events are walked, since an event may replace this state
  // through AddClip.
  ClipPtr keep = s.clip;
  ForEachCrossedEvent(c, prev, time_, first, [&](const ClipEvent& e) {
    if (gen == generation_ && gameObject()) FireClipEvent(gameObject(), e, warned_);
  });
  // Checked after the pose and events, so a Once clip shows its end before it stops. Other wrap
  // modes run on until stopped or replaced.
  if (gen == generation_ && c.wrap == WrapMode::Once && time_ >= c.length - 1e-5) playing_ = -1;
}

}  // namespace wh
