#pragma once
// Script components: units of code attached to scene objects, driven by the engine's lifecycle.
#include <cstddef>
#include <new>
#include <string>
#include <string_view>

#include "platform/core/component_pool.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"

namespace wh {

class Collider;
struct Collision;
struct ComponentType;
struct ScheduledWork;
class StateHasher;

class Component : public Object {
 public:
  ~Component() override;

  // Components of like size share blocks, in creation order (see component_pool.h).
  static void* operator new(std::size_t size) { return component_pool::Allocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept {
    component_pool::Release(p, size);
  }
  static void* operator new(std::size_t size, std::align_val_t al) {
    return ::operator new(size, al);
  }
  static void operator delete(void* p, std::size_t, std::align_val_t al) noexcept {
    ::operator delete(p, al);
  }

  GameObject* gameObject() const { return owner_; }
  Transform& transform() const { return owner_->transform; }
  Engine& engine() const { return owner_->engine(); }
  const std::string& name() const { return owner_->name; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }
  bool awoken() const { return awoken_; }
  bool started() const { return started_; }
  // The registered type of this component, or null for unregistered ones.
  const ComponentType* type() const;
  std::string typeName() const;
  // The registered type's execution order (0 for unregistered types).
  int executionOrder() const { return order_ != kOrderUnknown ? order_ : LookUpOrder(); }

  template <class T>
  T* GetComponent() const {
    return owner_->GetComponent<T>();
  }

  // Lifecycle, in the engine's frame order.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Physics contacts, after each fixed step.
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  // Adds what the component keeps beyond its object's transform to a hash of the run's state
  // (--state-hash), so that runs that should repeat can be compared.
  virtual void HashState(StateHasher& /*h*/) const {}

  // Timed sequences: the first step runs at once, the rest from the engine's sequence step.
  SequenceId StartSequence(TimedSequence seq);
  void StopSequence(SequenceId id);
  void StopAllSequences();
  int runningSequences() const;

  // Delayed calls of a registered operation of this component, by name.
  void Invoke(std::string_view op, float delay);
  void InvokeRepeating(std::string_view op, float delay, float rate);
  void CancelInvoke(std::string_view op);
  void CancelInvoke();
  bool IsInvoking(std::string_view op) const;
  bool IsInvoking() const;

 private:
  friend class GameObject;
  friend class Engine;
  friend class SceneBuilder;
  friend class SceneManager;
  friend class Scheduler;
  GameObject* owner_ = nullptr;
  ScheduledWork* work_ = nullptr;  // the scheduler's entries of this component
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyPending_ = false;
  int LookUpOrder() const;
  static constexpr int kOrderUnknown = -0x7fffffff;
  mutable int order_ = kOrderUnknown;  // looked up once
  mutable const ComponentType* type_ = nullptr;
  mutable bool typeLooked_ = false;
};

}  // namespace wh
