/*
 * Component's side of the lifecycle, with the real work passed to the engine and its scheduler.
 * SetEnabled records the flag and has the engine call OnEnable or OnDisable, while sequences and
 * delayed calls are filed in the scheduler under this component. The registered type and its order
 * are looked up on first use and then kept.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace wh {

Component::~Component() {
  ScheduledWork::Orphan(work_);
}

void Component::SetEnabled(bool on) {
  if (on == enabled_) return;
  // Set before the callbacks, because CallOnEnable turns away a component whose flag is still off.
  enabled_ = on;
  owner_->engine().RunListChanged();
  if (!owner_->activeInHierarchy()) return;
  if (on)
    engine().CallOnEnable(*this);
  else
    engine().CallOnDisable(*this);
}

// Looked up once: a lookup by type compares type names.
const ComponentType* Component::type() const {
  // The separate flag lets a null result be remembered too, so an unregistered type is not
  // searched for again.
  if (!typeLooked_) {
    type_ = TypeRegistry::Find(typeid(*this));
    typeLooked_ = true;
  }
  return type_;
}

int Component::LookUpOrder() const {
  const ComponentType* t = type();
  order_ = t ? t->order : 0;
  return order_;
}

std::string Component::typeName() const {
  const ComponentType* t = type();
  return t ? t->name : Demangle(typeid(*this).name());
}

SequenceId Component::StartSequence(TimedSequence seq) {
  if (!owner_->activeInHierarchy()) {
    Log::Warningf("a sequence of {} on '{}' was not started: the object is inactive", typeName(),
                  owner_->Path());
    return 0;
  }
  return engine().scheduler().Start(this, std::move(seq));
}
void Component::StopSequence(SequenceId id) {
  engine().scheduler().Stop(id);
}
void Component::StopAllSequences() {
  engine().scheduler().StopAll(this);
}
int Component::runningSequences() const {
  return engine().scheduler().Count(this);
}

void Component::Invoke(std::string_view op, float delay) {
  engine().scheduler().Invoke(this, std::string(op), delay, -1);
}
void Component::InvokeRepeating(std::string_view op, float delay, float rate) {
  // A rate of zero or less becomes -1, the value Invoke passes for a single call.
  engine().scheduler().Invoke(this, std::string(op), delay, rate > 0 ? rate : -1);
}
void Component::CancelInvoke(std::string_view op) {
  // An empty name is what the overload without arguments passes, so it is kept from acting as that
  // call.
  if (!op.empty()) engine().scheduler().Cancel(this, op);
}
void Component::CancelInvoke() {
  engine().scheduler().Cancel(this, {});
}
bool Component::IsInvoking(std::string_view op) const {
  return engine().scheduler().IsInvoking(this, op);
}
bool Component::IsInvoking() const {
  return engine().scheduler().IsInvoking(this, {});
}

}  // namespace wh
