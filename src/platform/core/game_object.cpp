/*
 * Keeps the object tree, its cached world poses and the activation callbacks consistent with one
 * another. Transform setters store local values and mark the subtree's world poses stale; the next
 * read recomputes them from the nearest fresh ancestor down. SetActive and SetParent flag the
 * engine's run list, then wake or disable components only when the object's effective active state
 * flips.
 */
#include "platform/core/game_object.h"

#include <algorithm>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace wh {

// ---- Transform ----

void Transform::Invalidate() {
  // Reached only on the change from fresh to stale, so several writes without a read in between
  // raise version_ once.
  stale_ = true;
  ++version_;
  for (auto& c : owner_->children())
    if (!c->transform.stale_) c->transform.Invalidate();
}

// The same products, in the same order, as walking up the chain on every read, so kept and
// fresh poses are equal to the last bit.
void Transform::Recompute() const {
  if (const GameObject* p = owner_->parent()) {
    const Transform& pt = p->transform;
    // Refreshing the parent first means a fresh transform never has a stale ancestor, which
    // Invalidate relies on when it skips stale children. With an unrotated parent at x 10 and
    // scale 2, local x 1 becomes world x 12.
    pt.Refresh();
    worldPosition_ = pt.worldPosition_ + pt.worldRotation_ * Scale(pt.worldScale_, localPosition_);
    worldRotation_ = pt.worldRotation_ * localRotation_;
    worldScale_ = Scale(pt.worldScale_, localScale_);
  } else {
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  stale_ = false;
}

void Transform::SetPosition(Vec3 p) {
  const GameObject* par = owner_->parent();
  localPosition_ = par ? par->transform.InverseTransformPoint(p) : p;
  Changed();
}

void Transform::SetRotation(Quat q) {
  const GameObject* par = owner_->parent();
  localRotation_ = (par ? par->transform.rotation().inverse() * q : q).normalized();
  Changed();
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  return position() + rotation() * Scale(lossyScale(), local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Vec3 s = lossyScale();
  Vec3 d = rotation().inverse() * (world - position());
  // An axis with near-zero scale has no inverse, so it yields 0 instead of infinity or NaN.
  auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? 0.f : a / b; };
  return {div(d.x, s.x), div(d.y, s.y), div(d.z, s.z)};
}

void Transform::Rotate(Vec3 euler, bool worldSpace) {
  Quat q = Euler(euler);
  // Multiplying on the left turns about world axes, on the right about the object's own.
  if (worldSpace)
    SetRotation(q * rotation());
  else
    localRotation_ = (localRotation_ * q).normalized();
  Changed();
}

void Transform::Rotate(Vec3 axis, float degrees, bool worldSpace) {
  Quat q = AngleAxis(degrees, axis);
  if (worldSpace)
    SetRotation(q * rotation());
  else
    localRotation_ = (localRotation_ * q).normalized();
  Changed();
}

void Transform::Translate(Vec3 delta, bool worldSpace) {
  // A local delta is rotated but not scaled, so its length stays in world units.
  SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}

void Transform::LookAt(Vec3 target, Vec3 up) {
  Vec3 d = target - position();
  if (d.sqrMagnitude() > 1e-12f) SetRotation(LookRotation(d, up));
}

Transform* Transform::parent() const {
  GameObject* p = owner_->parent();
  return p ? &p->transform : nullptr;
}
int Transform::childCount() const {
  return static_cast<int>(owner_->children().size());
}
Transform* Transform::GetChild(int i) const {
  if (i < 0 || i >= childCount()) throw MissingReferenceError("child index out of range");
  return &owner_->children()[i]->transform;
}
Transform* Transform::Find(std::string_view path) const {
  GameObject* o = owner_->Find(path);
  return o ? &o->transform : nullptr;
}

// ---- GameObject ----

GameObject::GameObject(Engine* engine, std::string n) : name(std::move(n)), engine_(engine) {}

GameObject::~GameObject() {
  engine_->RunListChanged();
  // Children first, then components, so nothing sees a half-destroyed parent.
  children_.clear();
  components_.clear();
}

Scene* GameObject::scene() const {
  // Only a root carries scene_; SetParent clears it on children.
  const GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->scene_;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  bool parentActive = !parent_ || parent_->activeInHierarchy();
  activeSelf_ = active;
  engine_->RunListChanged();
  if (!parentActive) return;
  if (active)
    Activated();
  else
    Deactivated();
}

void GameObject::Activated() {
  // Awake and OnEnable for this subtree, as it comes alive. A callback may deactivate the object
  // again; then the rest is skipped.
  engine_->AwakeAndEnable(*this);
}

void GameObject::Deactivated() {
  // Indexes are used because a callback may add components and reallocate the vector, which would
  // invalidate iterators.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    engine_->CallOnDisable(*c);
    engine_->scheduler().StopAll(c);
  }
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i]->activeSelf_) children_[i]->Deactivated();
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  for (GameObject* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // World pose and active state must be read before relinking, while the old chain still applies.
  Vec3 wp = transform.position();
  Quat wr = transform.rotation();
  bool wasActive = activeInHierarchy();
  // Holds ownership between the two lists; without it, erasing the old slot would delete this
  // object mid-call.
  std::unique_ptr<GameObject> self;
  if (parent_) {
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& c) { return c.get() == this; });
    self = std::move(*it);
    sib.erase(it);
  } else if (scene_) {
    self = scene_->Detach(this);
  }
  Scene* targetScene = newParent ? nullptr : (scene_ ? scene_ : &engine_->activeScene());
  parent_ = newParent;
  engine_->RunListChanged();
  transform.Changed();
  if (newParent) {
    scene_ = nullptr;
    newParent->children_.push_back(std::move(self));
  } else {
    targetScene->AddRoot(std::move(self));
  }
  // Local values are solved against the new parent: world x 5 under an unrotated parent at x 10
  // with scale 2 becomes local -2.5. Scale isn't compensated, so lossyScale may change.
  if (worldPositionStays) {
    transform.SetPosition(wp);
    transform.SetRotation(wr);
  }
  bool nowActive = activeInHierarchy();
  if (wasActive && !nowActive) Deactivated();
  if (!wasActive && nowActive) Activated();
}

// An empty path returns this object, and empty segments are skipped, so "Body//Head" equals
// "Body/Head". The first child with a matching name is followed without backtracking, even if a
// later namesake holds the rest.
GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const GameObject* next = nullptr;
    for (auto& c : cur->children_)
      if (c->name == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<GameObject*>(cur);
}

std::string GameObject::Path() const {
  return parent_ ? parent_->Path() + "/" + name : name;
}

Component* GameObject::AddComponent(std::string_view typeName) {
  const ComponentType* t = TypeRegistry::Find(typeName);
  if (!t) return nullptr;
  auto c = t->create();
  Component* p = c.get();
  Attach(std::move(c));
  return p;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  // The owner and the list entry are set before the callbacks, so Awake can already reach its
  // object and find the component there. On an inactive object both callbacks are left to a later
  // activation.
  c->owner_ = this;
  Component* p = c.get();
  components_.push_back(std::move(c));
  engine_->RunListChanged();
  if (activeInHierarchy()) {
    engine_->CallAwake(*p);
    engine_->CallOnEnable(*p);
  }
}

}  // namespace wh
