#pragma once
// Animator: a state machine of clips driven by parameters, with a look-at pass.
//
//   { "type": "Animator",
//     "parameters": [ { "name": "Magnitude", "type": "float" }, { "name": "HitID", "type": "int" },
//                     { "name": "Patrol", "type": "bool", "default": false },
//                     { "name": "HitPlayer", "type": "trigger" } ],
//     "states": [ { "name": "Idle", "clip": "enemy_idle" },
//                 { "name": "Walk", "clip": "enemy_walk", "speedParameter": "Magnitude" },
//                 { "name": "Kill0", "clip": { "name": "k0", "length": 2, "tracks": [...] } } ],
//     "defaultState": "Idle",
//     "transitions": [
//       { "from": "Idle", "to": "Walk",
//         "conditions": [ { "parameter": "Magnitude", "mode": "Greater", "threshold": 0.1 } ] },
//       { "from": "*", "to": "Kill0", "conditions": [ { "parameter": "HitPlayer", "mode": "If" },
//             { "parameter": "HitID", "mode": "Equals", "threshold": 0 } ] },
//       { "from": "Kill0", "to": "Idle", "exitTime": 1 } ],
//     "headBone": "Body/Head", "eyeBones": ["Body/Head/EyeL", "Body/Head/EyeR"], "bodyBone": "Body"
//     }
// "from": "*" is any state. Conditions: Greater, Less (float, int), Equals, NotEqual (int, float),
// If, IfNot (bool, trigger). A trigger stays set until a transition that tests it fires. exitTime
// is the state's normalized time (1 = one clip length) before which the transition cannot fire.
#include <optional>
#include <string>
#include <vector>

#include "platform/animation/animation_system.h"
#include "platform/animation/clip.h"
#include "platform/core/component.h"

namespace wh {

// Components beside an Animator that set the look-at each frame, after the state's pose.
class AnimatorIKReceiver {
 public:
  virtual ~AnimatorIKReceiver() = default;
  virtual void OnAnimatorIK(int layer) = 0;
};

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
enum class AnimatorConditionMode { Greater, Less, Equals, NotEqual, If, IfNot };

// A number or true/false in scene data.
struct AnimatorValue {
  float value = 0;
};

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  AnimatorValue defaultValue;
  static void Reflect(StructFields<AnimatorParameter>& f) {
    f.Field("name", &AnimatorParameter::name)
        .Field("type", &AnimatorParameter::type)
        .Field("default", &AnimatorParameter::defaultValue);
  }
};

struct AnimatorState {
  std::string name;
  ClipPtr clip;
  float speed = 1;
  std::string speedParameter;  // a float parameter multiplying the speed
  static void Reflect(StructFields<AnimatorState>& f) {
    f.Field("name", &AnimatorState::name)
        .Field("clip", &AnimatorState::clip)
        .Field("speed", &AnimatorState::speed)
        .Field("speedParameter", &AnimatorState::speedParameter);
  }
};

struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0;
  static void Reflect(StructFields<AnimatorCondition>& f) {
    f.Field("parameter", &AnimatorCondition::parameter)
        .Field("mode", &AnimatorCondition::mode)
        .Field("threshold", &AnimatorCondition::threshold);
  }
};

struct AnimatorTransition {
  std::string from;  // a state name, or "*" for any state
  std::string to;
  std::vector<AnimatorCondition> conditions;
  std::optional<float> exitTime;
  bool canTransitionToSelf = false;  // any-state transitions only
  static void Reflect(StructFields<AnimatorTransition>& f) {
    f.Field("from", &AnimatorTransition::from)
        .Field("to", &AnimatorTransition::to)
        .Field("conditions", &AnimatorTransition::conditions)
        .Field("exitTime", &AnimatorTransition::exitTime)
        .Field("canTransitionToSelf", &AnimatorTransition::canTransitionToSelf);
  }
};

template <>
struct EnumNames<AnimatorParameterType> {
  static inline const std::vector<std::pair<const char*, AnimatorParameterType>> list = {
      {"float", AnimatorParameterType::Float},
      {"int", AnimatorParameterType::Int},
      {"bool", AnimatorParameterType::Bool},
      {"trigger", AnimatorParameterType::Trigger}};
};
template <>
struct Codec<AnimatorParameterType> : NamedEnumCodec<AnimatorParameterType> {};
template <>
struct EnumNames<AnimatorConditionMode> {
  static inline const std::vector<std::pair<const char*, AnimatorConditionMode>> list = {
      {"Greater", AnimatorConditionMode::Greater}, {"Less", AnimatorConditionMode::Less},
      {"Equals", AnimatorConditionMode::Equals},   {"NotEqual", AnimatorConditionMode::NotEqual},
      {"If", AnimatorConditionMode::If},           {"IfNot", AnimatorConditionMode::IfNot}};
};
template <>
struct Codec<AnimatorConditionMode> : NamedEnumCodec<AnimatorConditionMode> {};
template <>
struct Codec<AnimatorValue> {
  static void Read(AnimatorValue& v, const json& j, RefResolver&) {
    if (j.is_boolean())
      v.value = j.get<bool>() ? 1.f : 0.f;
    else if (j.is_number())
      v.value = j.get<float>();
    else
      throw FieldError("expected a number or true/false");
  }
  static json Write(const AnimatorValue& v, RefResolver&) { return v.value; }
};

class Animator : public Component, public Animated {
 public:
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  std::string defaultState;  // empty: the first state
  float speed = 1;
  bool ikPass = true;  // call OnAnimatorIK of the receivers each frame
  std::string headBone, bodyBone;
  std::vector<std::string> eyeBones;

  // Unknown names log one warning each and change nothing.
  void SetFloat(const std::string& name, float v);
  void SetInteger(const std::string& name, int v);
  void SetBool(const std::string& name, bool v);
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  float GetFloat(const std::string& name);
  int GetInteger(const std::string& name);
  bool GetBool(const std::string& name);
  // Switches to a state at once, from its start.
  void Play(const std::string& state);

  std::string currentState() const;
  bool IsInState(const std::string& name) const { return currentState() == name; }
  // Seconds of clip time since the current state began, and that over the clip's length.
  double stateTime() const { return time_; }
  double normalizedTime() const;

  // Look-at, for use inside OnAnimatorIK; cleared before each pass. Clamp limits each bone's
  // turn from its animated pose: 0 allows up to 180 degrees, 1 up to 90.
  void SetLookAtWeight(float weight, float body = 0, float head = 1, float eyes = 0,
                       float clamp = 0.5f);
  void SetLookAtPosition(Vec3 p) { lookAt_ = p; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Animate(float dt, float unscaledDt) override;

 private:
  struct Transition {
    int from;  // -1: any state
    int to;
    std::vector<std::pair<int, const AnimatorCondition*>> conditions;
    const AnimatorTransition* data;
  };
  struct Bone {
    Ref<GameObject> obj;
    Quat animated;  // local rotation before the look-at turned it
  };
  void Build();
  int Param(const std::string& name, AnimatorParameterType type, const char* what);
  int StateIndex(const std::string& name) const;
  void Enter(int state);
  bool Passes(const Transition& t) const;
  bool TryTransitions();
  void RunIK();
  void TurnBone(Bone& b, float weight, float clamp);

  bool built_ = false;
  std::vector<float> values_;
  std::vector<Ref<Component>> ikReceivers_;  // kept between frames
  std::vector<Transition> runtime_;
  std::vector<ClipBinding> bindings_;
  int current_ = -1;
  double time_ = 0;
  bool fresh_ = false;
  double startedAt_ = 0;
  int generation_ = 0;
  std::vector<std::string> warned_;
  Bone head_, body_;
  std::vector<Bone> eyes_;
  bool turned_ = false;
  float weight_ = 0, bodyWeight_ = 0, headWeight_ = 0, eyesWeight_ = 0, clamp_ = 0.5f;
  Vec3 lookAt_;
};

}  // namespace wh
