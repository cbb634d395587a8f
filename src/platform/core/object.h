#pragma once
// Base of scene objects and components, and the handles that refer to them.
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace wh {

std::string Demangle(const char* mangled);
template <class T>
std::string TypeName() {
  return Demangle(typeid(T).name());
}

// Raised when an empty handle is used. Caught at the engine's callback boundary.
class MissingReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Object {
 public:
  Object() : life_(std::make_shared<Object*>(this)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { *life_ = nullptr; }
  const std::shared_ptr<Object*>& life() const { return life_; }

 private:
  std::shared_ptr<Object*> life_;  // points back at this object until it is destroyed
};

// A reference to an object or component: empty when unset, and empty again once its target is
// destroyed. Using an empty one raises MissingReferenceError.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : life_(p ? p->life() : nullptr) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

  T* get() const {
    Object* o = life_ ? *life_ : nullptr;
    return o ? static_cast<T*>(o) : nullptr;
  }
  T* operator->() const { return require(); }
  T& operator*() const { return *require(); }
  operator T*() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  T* require() const {
    T* p = get();
    if (!p)
      throw MissingReferenceError("MissingReference: the " + TypeName<T>() +
                                  " has been destroyed or was never assigned");
    return p;
  }
  void reset() { life_.reset(); }

 private:
  std::shared_ptr<Object*> life_;
};

}  // namespace wh
