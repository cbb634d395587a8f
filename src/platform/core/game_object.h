#pragma once
// Scene objects: name, tag, layer, active flag, hierarchy, transform and components.
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace wh {

class Component;
class Engine;
class GameObject;
class Scene;

// Position, rotation and scale of a scene object, local to its parent.
class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Changed();
  }
  void SetLocalRotation(Quat q) {
    localRotation_ = q.normalized();
    Changed();
  }
  void SetLocalEulerAngles(Vec3 e) {
    localRotation_ = Euler(e);
    Changed();
  }
  void SetLocalScale(Vec3 s) {
    localScale_ = s;
    Changed();
  }
  // Counts changes of any transform (and reparenting), so caches of world poses such as the
  // physics world know cheaply whether anything moved.
  static unsigned long long changes() { return changes_; }
  // Goes up whenever this transform's world pose may have changed (its own change, a parent's,
  // a new parent), so that a cache of a single object's world pose knows whether it is current.
  unsigned long long version() const {
    Refresh();
    return version_;
  }

  // World poses are kept, and worked out again only after a change up the chain.
  Vec3 position() const {
    Refresh();
    return worldPosition_;
  }
  Quat rotation() const {
    Refresh();
    return worldRotation_;
  }
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  Vec3 lossyScale() const {
    Refresh();
    return worldScale_;
  }
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEulerAngles(Vec3 e) { SetRotation(Euler(e)); }
  void SetPositionAndRotation(Vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
  }

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }

  // Rotates by Euler angles about the object's own axes, or the world's.
  void Rotate(Vec3 euler, bool worldSpace = false);
  void Rotate(Vec3 axis, float degrees, bool worldSpace = false);
  void Translate(Vec3 delta, bool worldSpace = false);
  void LookAt(Vec3 worldTarget, Vec3 up = Vec3::up());

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const;
  int childCount() const;
  Transform* GetChild(int i) const;
  Transform* Find(std::string_view path) const;

 private:
  friend class GameObject;
  // A local change: this transform's and its descendants' kept world poses are stale.
  void Changed() {
    ++changes_;
    if (!stale_) Invalidate();
  }
  void Invalidate();
  void Refresh() const {
    if (stale_) Recompute();
  }
  void Recompute() const;

  inline static unsigned long long changes_ = 0;
  GameObject* owner_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  // The world pose as last worked out. A stale transform's descendants are all stale too, so
  // invalidating stops at the first one that already is.
  mutable Vec3 worldPosition_{};
  mutable Quat worldRotation_{};
  mutable Vec3 worldScale_{1, 1, 1};
  mutable bool stale_ = true;
  unsigned long long version_ = 1;
};

class GameObject : public Object {
 public:
  GameObject(Engine* engine, std::string name);
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  Transform transform{this};

  Engine& engine() const { return *engine_; }
  Scene* scene() const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }

  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  // Moves the object under a new parent (null: a root of its scene).
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  // Child by slash-separated path of names, e.g. "Body/Head".
  GameObject* Find(std::string_view path) const;
  // Path from the scene root, e.g. "House/Door1/Hinge".
  std::string Path() const;

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* p = c.get();
    Attach(std::move(c));
    return p;
  }
  // Adds a registered component type by name; null when no such type.
  Component* AddComponent(std::string_view typeName);
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto* t : GetComponents<T>()) out.push_back(t);
    for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  bool destroyPending() const { return destroyPending_; }

 private:
  friend class Engine;
  friend class Scene;
  friend class SceneManager;
  friend class SceneBuilder;
  void Attach(std::unique_ptr<Component> c);
  // Lifecycle walks over the subtree when activeInHierarchy changes.
  void Activated();
  void Deactivated();

  Engine* engine_;
  Scene* scene_ = nullptr;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool destroyPending_ = false;
};

// An object's path in a formatted log line, written name by name: no string is built for it.
struct LogPath {
  const GameObject* object;
};

}  // namespace wh

template <>
struct fmt::formatter<wh::LogPath> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  template <class Ctx>
  auto format(const wh::LogPath& p, Ctx& ctx) const {
    return Write(p.object, ctx.out());
  }
  template <class Out>
  static Out Write(const wh::GameObject* o, Out out) {
    if (!o) return out;
    if (o->parent()) {
      out = Write(o->parent(), out);
      *out++ = '/';
    }
    return std::copy(o->name.begin(), o->name.end(), out);
  }
};
