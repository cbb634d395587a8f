/*
 * Runs a state machine over clips: parameters set by other code drive transitions between states,
 * and the current state's clip poses the object. Build resolves the names in the scene data to
 * indices once, and the step then works on those. Each Animate undoes the last look-at, advances
 * the time, fires events, tries one transition, samples the clip and finally lets the IK receivers
 * turn the bones. Enter is the one place that changes state; it advances generation_, so event
 * loops can tell that their state was left.
 */
#include "platform/animation/animator.h"

#include <cmath>

namespace wh {

WH_COMPONENT(Animator) {
  t.Field("parameters", &Animator::parameters)
      .Field("states", &Animator::states)
      .Field("transitions", &Animator::transitions)
      .Field("defaultState", &Animator::defaultState)
      .Field("speed", &Animator::speed)
      .Field("ikPass", &Animator::ikPass)
      .Field("headBone", &Animator::headBone)
      .Field("bodyBone", &Animator::bodyBone)
      .Field("eyeBones", &Animator::eyeBones)
      .Op("SetTrigger", &Animator::SetTrigger)
      .Op("ResetTrigger", &Animator::ResetTrigger)
      .Op("Play", &Animator::Play);
}

namespace {
const char* TypeWord(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Float:
      return "float";
    case AnimatorParameterType::Int:
      return "int";
    case AnimatorParameterType::Bool:
      return "bool";
    case AnimatorParameterType::Trigger:
      return "trigger";
  }
  return "?";
}
}  // namespace

// Broken transitions are logged and left out, and the rest keep their list order, which is their
// priority. runtime_ points into transitions and their conditions, so those lists must not be
// changed afterwards.
void Animator::Build() {
  built_ = true;
  values_.clear();
  // Every parameter type is held as a float; bools and triggers are set as 0 or 1.
  for (auto& p : parameters) values_.push_back(p.defaultValue.value);
  bindings_.assign(states.size(), {});
  std::string where = gameObject()->Path();
  auto paramIndex = [&](const std::string& n) {
    for (size_t i = 0; i < parameters.size(); ++i)
      if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
  };
  runtime_.clear();
  for (auto& t : transitions) {
    // A from of -1 means any state. An unknown source name also yields -1, so ok must drop that
    // transition or it would fire from everywhere.
    Transition r{-1, StateIndex(t.to), {}, &t};
    bool ok = r.to >= 0;
    if (!ok) Log::Errorf("Animator on '{}': transition to unknown state '{}'", where, t.to);
    if (t.from != "*") {
      r.from = StateIndex(t.from);
      if (r.from < 0) {
        Log::Errorf("Animator on '{}': transition from unknown state '{}'", where, t.from);
        ok = false;
      }
    }
    for (auto& c : t.conditions) {
      int p = paramIndex(c.parameter);
      if (p < 0) {
        Log::Errorf("Animator on '{}': transition to '{}' tests unknown parameter '{}'", where,
                    t.to, c.parameter);
        ok = false;
      }
      r.conditions.push_back({p, &c});
    }
    if (ok) runtime_.push_back(std::move(r));
  }
  for (auto& s : states)
    if (!s.speedParameter.empty() && paramIndex(s.speedParameter) < 0)
      Log::Errorf("Animator on '{}': state '{}' speed follows unknown parameter '{}'", where,
                  s.name, s.speedParameter);
  auto bone = [&](const std::string& path) {
    Bone b;
    if (path.empty()) return b;
    GameObject* o = FindByClipPath(gameObject(), path);
    if (!o) Log::Warningf("Animator on '{}': no bone at path '{}'", where, path);
    b.obj = Ref<GameObject>(o);
    return b;
  };
  head_ = bone(headBone);
  body_ = bone(bodyBone);
  eyes_.clear();
  for (auto& e : eyeBones) eyes_.push_back(bone(e));
  // Without a named default the first state is used. With no state to enter, current_ stays -1 and
  // Animate does nothing until Play enters one.
  int start = defaultState.empty() ? (states.empty() ? -1 : 0) : StateIndex(defaultState);
  if (start < 0 && !defaultState.empty())
    Log::Errorf("Animator on '{}': no default state '{}'", where, defaultState);
  if (start >= 0) Enter(start);
}

void Animator::Awake() {
  if (!built_) Build();
}

void Animator::OnEnable() {
  engine().service<AnimationSystem>().Add(this, this);
}

void Animator::OnDisable() {
  if (auto* s = engine().findService<AnimationSystem>()) s->Remove(this);
}

int Animator::StateIndex(const std::string& name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

// Gives the parameter's index, or -1 when it is missing or of another type, in which case setters
// do nothing and getters return 0 or false. It builds on demand, so parameters can be set before
// Awake. Each kind of mistake is warned about once per name.
int Animator::Param(const std::string& name, AnimatorParameterType type, const char* what) {
  if (!built_) Build();
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].name != name) continue;
    if (parameters[i].type == type) return static_cast<int>(i);
    WarnOnce(warned_, "type:" + name,
             fmt::format("Animator on '{}': {} of parameter '{}', which is a {}",
                         gameObject()->Path(), what, name, TypeWord(parameters[i].type)));
    return -1;
  }
  WarnOnce(warned_, "param:" + name,
           fmt::format("Animator on '{}' has no parameter '{}'", gameObject()->Path(), name));
  return -1;
}

void Animator::SetFloat(const std::string& name, float v) {
  int i = Param(name, AnimatorParameterType::Float, "SetFloat");
  if (i >= 0 && std::isfinite(v)) values_[i] = v;
}
void Animator::SetInteger(const std::string& name, int v) {
  int i = Param(name, AnimatorParameterType::Int, "SetInteger");
  if (i >= 0) values_[i] = static_cast<float>(v);
}
void Animator::SetBool(const std::string& name, bool v) {
  int i = Param(name, AnimatorParameterType::Bool, "SetBool");
  if (i >= 0) values_[i] = v ? 1.f : 0.f;
}
// The trigger stays set until a transition that tests it fires or ResetTrigger clears it.
void Animator::SetTrigger(const std::string& name) {
  int i = Param(name, AnimatorParameterType::Trigger, "SetTrigger");
  if (i >= 0) values_[i] = 1;
}
void Animator::ResetTrigger(const std::string& name) {
  int i = Param(name, AnimatorParameterType::Trigger, "ResetTrigger");
  if (i >= 0) values_[i] = 0;
}
float Animator::GetFloat(const std::string& name) {
  int i = Param(name, AnimatorParameterType::Float, "GetFloat");
  return i >= 0 ? values_[i] : 0.f;
}
int Animator::GetInteger(const std::string& name) {
  int i = Param(name, AnimatorParameterType::Int, "GetInteger");
  return i >= 0 ? static_cast<int>(values_[i]) : 0;
}
bool Animator::GetBool(const std::string& name) {
  int i = Param(name, AnimatorParameterType::Bool, "GetBool");
  return i >= 0 && values_[i] != 0;
}

// Enters the state at once without testing transitions, and restarts it if it is already current.
void Animator::Play(const std::string& state) {
  if (!built_) Build();
  int i = StateIndex(state);
  if (i < 0) {
    WarnOnce(warned_, "state:" + state,
             fmt::format("Animator on '{}' has no state '{}'", gameObject()->Path(), state));
    return;
  }
  Enter(i);
}

std::string Animator::currentState() const {
  return current_ >= 0 ? states[current_].name : "";
}

// Not wrapped: 3 s into a 2 s clip gives 1.5, so an exit time above 1 waits for later loops. A
// state without a clip, or with one of no length, counts as finished at 1.
double Animator::normalizedTime() const {
  if (current_ < 0) return 0;
  const ClipPtr& c = states[current_].clip;
  if (!c || c->length <= 1e-6) return 1;
  return time_ / c->length;
}

void Animator::Enter(int state) {
  current_ = state;
  time_ = 0;
  fresh_ = true;
  startedAt_ = engine().time();
  ++generation_;
  bindings_[state].Bind(gameObject(), states[state].clip, warned_);
}

// The exit time and all conditions must hold; a transition with neither passes at once. The small
// tolerance lets rounding in the summed time still reach the exit time.
bool Animator::Passes(const Transition& t) const {
  if (t.data->exitTime && normalizedTime() < *t.data->exitTime - 1e-5) return false;
  for (auto& [p, c] : t.conditions) {
    float v = values_[p];
    bool integer = parameters[p].type == AnimatorParameterType::Int;
    // Whole-number parameters compare against a rounded threshold: Greater with 2.6 becomes "above
    // 3", so 3 fails and 4 passes.
    float thr = integer ? std::round(c->threshold) : c->threshold;
    bool ok = false;
    switch (c->mode) {
      case AnimatorConditionMode::Greater:
        ok = v > thr;
        break;
      case AnimatorConditionMode::Less:
        ok = v < thr;
        break;
      case AnimatorConditionMode::Equals:
        ok = v == thr;
        break;
      case AnimatorConditionMode::NotEqual:
        ok = v != thr;
        break;
      case AnimatorConditionMode::If:
        ok = v != 0;
        break;
      case AnimatorConditionMode::IfNot:
        ok = v == 0;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// Transitions from any state come before those of the current state, and within each group the
// first that passes wins. At most one fires per call. An any-state transition back into the
// current state needs canTransitionToSelf, or it could restart the state on every step while its
// conditions hold.
bool Animator::TryTransitions() {
  const Transition* fire = nullptr;
  for (auto& t : runtime_)
    if (t.from < 0 && (t.to != current_ || t.data->canTransitionToSelf) && Passes(t)) {
      fire = &t;
      break;
    }
  if (!fire)
    for (auto& t : runtime_)
      if (t.from == current_ && Passes(t)) {
        fire = &t;
        break;
      }
  if (!fire) return false;
  // Only triggers tested by the transition that fired are used up; others stay set for a later
  // step.
  for (auto& [p, c] : fire->conditions)
    if (parameters[p].type == AnimatorParameterType::Trigger) values_[p] = 0;
  Enter(fire->to);
  return true;
}

void Animator::Animate(float dt, float /*unscaledDt*/) {
  if (!built_) Build();
  if (current_ < 0) return;
  // The look-at of the last frame is undone, so that a pass that sets nothing shows the clip.
  for (Bone* b : {&head_, &body_}) {
    // The saved rotation is valid only if the last pass turned the bones, which turned_ records.
    // Without that check an old rotation would be written back.
    if (turned_ && b->obj) b->obj->transform.SetLocalRotation(b->animated);
  }
  for (auto& e : eyes_)
    if (turned_ && e.obj) e.obj->transform.SetLocalRotation(e.animated);
  turned_ = false;

  int gen = generation_;
  const AnimatorState& st = states[current_];
  double prev = time_;
  bool first = fresh_;
  {
    float s = speed * st.speed;
    if (!st.speedParameter.empty()) {
      // Animator speed 1, state speed 2 and a parameter of 0.5 give 1. A negative product counts
      // as 0 below.
      for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == st.speedParameter) s *= values_[i];
    }
    // The first step after Enter covers only the time since the state was entered, not the whole
    // frame.
    double run = first ? engine().time() - startedAt_ : double(dt);
    time_ += std::max(0.0, run) * std::max(0.f, s);
  }
  fresh_ = false;
  if (st.clip) {
    ClipPtr keep = st.clip;
    ForEachCrossedEvent(*keep, prev, time_, first, [&](const ClipEvent& e) {
      if (gen == generation_) FireClipEvent(gameObject(), e, warned_);
    });
  }
  // Skipped when an event has already changed the state.
  if (gen == generation_ && TryTransitions()) {
    // The new state's events at time 0 fire right here, so the next step must not treat it as
    // fresh and fire them again.
    fresh_ = false;
    gen = generation_;
    if (ClipPtr keep = states[current_].clip)
      ForEachCrossedEvent(*keep, 0, 0, true, [&](const ClipEvent& e) {
        if (gen == generation_) FireClipEvent(gameObject(), e, warned_);
      });
  }
  // Sampled last, so the frame shows the state it ends in, even after a transition or an event's
  // Play. A state without a clip leaves the pose alone.
  if (current_ >= 0 && states[current_].clip)
    bindings_[current_].Sample(ClipLocalTime(*states[current_].clip, time_));
  RunIK();
}

void Animator::SetLookAtWeight(float weight, float body, float head, float eyes, float clamp) {
  weight_ = Clamp01(weight);
  bodyWeight_ = Clamp01(body);
  headWeight_ = Clamp01(head);
  eyesWeight_ = Clamp01(eyes);
  clamp_ = Clamp01(clamp);
}

void Animator::RunIK() {
  // The weight is cleared before each pass, so a receiver must call SetLookAtWeight in every
  // OnAnimatorIK to keep the look-at going; a call made outside the pass is lost.
  weight_ = 0;
  if (!ikPass) return;
  std::vector<Ref<Component>>& comps = ikReceivers_;  // kept: no allocation per frame
  comps.clear();
  for (auto& c : gameObject()->components())
    if (dynamic_cast<AnimatorIKReceiver*>(c.get())) comps.emplace_back(c.get());
  // Receivers are collected first and called through Refs, so one that goes away or is disabled
  // during the pass is skipped.
  for (auto& r : comps)
    if (Component* c = r.get(); c && c->isActiveAndEnabled())
      engine().Guard(c, "OnAnimatorIK",
                     [c] { dynamic_cast<AnimatorIKReceiver*>(c)->OnAnimatorIK(0); });
  if (weight_ <= 0) return;
  // The body takes up to half of the turn; the head and eyes then turn the rest of the way.
  TurnBone(body_, weight_ * bodyWeight_ * 0.5f, clamp_);
  // With head under body, a target 60 degrees off, full weights and clamp 0, the body turns 30
  // degrees and the head about the remaining 30.
  TurnBone(head_, weight_ * headWeight_, clamp_);
  for (auto& e : eyes_) TurnBone(e, weight_ * eyesWeight_, clamp_);
  turned_ = true;
}

void Animator::TurnBone(Bone& b, float weight, float clamp) {
  GameObject* o = b.obj.get();
  if (!o) return;
  // Saved before the early returns, so a bone that does not turn still has this frame's rotation
  // to restore.
  b.animated = o->transform.localRotation();
  if (weight <= 0) return;
  Quat r = o->transform.rotation();
  Vec3 fwd = r * Vec3::forward();
  Vec3 dir = lookAt_ - o->transform.position();
  // A target at the bone itself gives no direction to turn to.
  if (dir.sqrMagnitude() < 1e-8f) return;
  dir = dir.normalized();
  float angle = Angle(fwd, dir);
  if (angle < 1e-3f) return;
  Vec3 axis = Cross(fwd, dir);
  if (axis.sqrMagnitude() < 1e-10f) axis = r * Vec3::up();  // straight behind: turn about up
  // Clamp 0 allows 180 degrees, 0.5 allows 135 and 1 allows 90. At clamp 1 and weight 0.5, a
  // target 120 degrees off turns the bone by 45.
  float limit = 180.f * (1.f - 0.5f * clamp);
  float turn = std::min(angle, limit) * weight;
  // The turn multiplies from the left because its axis is in world space.
  o->transform.SetRotation(AngleAxis(turn, axis.normalized()) * r);
}

}  // namespace wh
