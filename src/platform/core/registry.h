#pragma once
// The component registry: each component type registers its serialised fields and callable
// operations once; scene files, event lists, delayed calls and animation clip events use it.
//
//   WH_COMPONENT(Door) {
//     t.Field("locked", &Door::locked).Field("hinge", &Door::hinge).Op("UnlockDoor",
//     &Door::UnlockDoor);
//   }
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/math.h"

namespace wh {

using json = nlohmann::json;

// Raised while reading scene data. `where` is the JSON pointer below the field being read; the
// loader adds file, line and the path from the document root.
class FieldError : public std::runtime_error {
 public:
  explicit FieldError(const std::string& what, std::string where = {})
      : std::runtime_error(what), where(std::move(where)) {}
  FieldError Within(const std::string& segment) const {
    return FieldError(what(), "/" + segment + where);
  }
  std::string where;
};

// Resolves references while reading objects, and writes them out when copying objects.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  // Later (once every object of the load exists) hands the object `j` names to `assign`.
  virtual void Resolve(const json& j, std::function<void(GameObject*)> assign) = 0;
  virtual json Write(const GameObject* target) = 0;
};

template <class T, class = void>
struct Codec;

template <class T, class = void>
struct HasReflect : std::false_type {};

enum class ArgKind { None, Int, Float, String, Bool, Object };

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component*, const Arg&)> call;
};

struct FieldInfo {
  std::string name;
  std::function<void(Component*, const json&, RefResolver&)> read;
  std::function<json(const Component*, RefResolver&)> write;
};

struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  // Execution order: lower runs first in each lifecycle step (Awake, OnEnable, Start, Update),
  // then scene order; so a scene works whatever order its objects are written in.
  int order = 0;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  const FieldInfo* field(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;
};

class TypeRegistry {
 public:
  static ComponentType& Add(std::string name, std::type_index type,
                            std::function<std::unique_ptr<Component>()> create);
  static const ComponentType* Find(std::string_view name);
  static const ComponentType* Find(std::type_index type);
  static std::vector<const ComponentType*> All();
  // Calls operation `op` of `c` with `arg`; false (and one log line) when there is none or the
  // argument does not fit. Errors raised by the operation propagate to the caller's boundary.
  static bool Call(Component* c, std::string_view op, const Arg& arg = {});
};

namespace detail {
template <class T>
ArgKind KindOf() {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>)
    return ArgKind::Bool;
  else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>)
    return ArgKind::Int;
  else if constexpr (std::is_floating_point_v<U>)
    return ArgKind::Float;
  else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>)
    return ArgKind::String;
  else
    return ArgKind::Object;
}
// Whether the integer `j` holds fits in I; compared as the library keeps it, so nothing wraps.
template <class I>
bool FitsInteger(const json& j) {
  if (j.is_number_unsigned())
    return j.get<unsigned long long>() <=
           static_cast<unsigned long long>(std::numeric_limits<I>::max());
  long long x = j.get<long long>();
  if (x < 0)
    return std::is_signed_v<I> && x >= static_cast<long long>(std::numeric_limits<I>::min());
  return static_cast<unsigned long long>(x) <=
         static_cast<unsigned long long>(std::numeric_limits<I>::max());
}
// Converts an argument to the parameter type; throws FieldError when it cannot.
template <class T>
T ArgAs(const Arg& a) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    if (auto* b = std::get_if<bool>(&a)) return *b;
    if (auto* i = std::get_if<int>(&a)) return *i != 0;
  } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
    if (auto* i = std::get_if<int>(&a)) return static_cast<U>(*i);
    if (auto* b = std::get_if<bool>(&a)) return static_cast<U>(*b);
  } else if constexpr (std::is_floating_point_v<U>) {
    if (auto* f = std::get_if<float>(&a)) return static_cast<U>(*f);
    if (auto* i = std::get_if<int>(&a)) return static_cast<U>(*i);
  } else if constexpr (std::is_same_v<U, std::string>) {
    if (auto* s = std::get_if<std::string>(&a)) return *s;
  } else if constexpr (std::is_pointer_v<U>) {
    using P = std::remove_pointer_t<U>;
    if (auto* r = std::get_if<Ref<GameObject>>(&a)) {
      if constexpr (std::is_same_v<P, GameObject>)
        return r->get();
      else
        return r->get() ? r->get()->template GetComponent<P>() : nullptr;
    }
    if (std::holds_alternative<std::monostate>(a)) return nullptr;
  }
  throw FieldError("argument does not fit the operation's parameter");
}
}  // namespace detail

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& t) : t_(t) {}

  TypeBuilder& Order(int order) {
    t_.order = order;
    return *this;
  }

  template <class F>
  TypeBuilder& Field(std::string name, F C::*member) {
    t_.fields.push_back(FieldInfo{std::move(name),
                                  [member](Component* c, const json& j, RefResolver& r) {
                                    Codec<F>::Read(static_cast<C*>(c)->*member, j, r);
                                  },
                                  [member](const Component* c, RefResolver& r) {
                                    return Codec<F>::Write(static_cast<const C*>(c)->*member, r);
                                  }});
    return *this;
  }

  TypeBuilder& Op(std::string name, void (C::*fn)()) {
    t_.ops.push_back({std::move(name), ArgKind::None,
                      [fn](Component* c, const Arg&) { (static_cast<C*>(c)->*fn)(); }});
    return *this;
  }
  template <class A>
  TypeBuilder& Op(std::string name, void (C::*fn)(A)) {
    t_.ops.push_back({std::move(name), detail::KindOf<A>(), [fn](Component* c, const Arg& a) {
                        (static_cast<C*>(c)->*fn)(detail::ArgAs<std::remove_cvref_t<A>>(a));
                      }});
    return *this;
  }
  // Operations with a return value are callable by name too; the value is dropped.
  template <class R, class... A>
  TypeBuilder& Op(std::string name,
                  R (C::*fn)(A...)) requires(!std::is_void_v<R> && sizeof...(A) <= 1) {
    if constexpr (sizeof...(A) == 0) {
      t_.ops.push_back({std::move(name), ArgKind::None,
                        [fn](Component* c, const Arg&) { (void)(static_cast<C*>(c)->*fn)(); }});
    } else {
      using A0 = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
      t_.ops.push_back({std::move(name), detail::KindOf<A0>(), [fn](Component* c, const Arg& a) {
                          (void)(static_cast<C*>(c)->*fn)(detail::ArgAs<A0>(a));
                        }});
    }
    return *this;
  }
  // Fields and operations of a registered base class.
  template <class B>
  TypeBuilder& Base() {
    const ComponentType* b = TypeRegistry::Find(typeid(B));
    if (b) {
      t_.fields.insert(t_.fields.end(), b->fields.begin(), b->fields.end());
      t_.ops.insert(t_.ops.end(), b->ops.begin(), b->ops.end());
    }
    return *this;
  }

 private:
  ComponentType& t_;
};

template <class C>
bool RegisterComponent(const char* name, void (*reflect)(TypeBuilder<C>&)) {
  ComponentType& t = TypeRegistry::Add(name, typeid(C), [] { return std::make_unique<C>(); });
  TypeBuilder<C> b(t);
  reflect(b);
  return true;
}

#define WH_COMPONENT(C)                                  \
  static void wh_reflect_##C(::wh::TypeBuilder<C>& t);   \
  [[maybe_unused]] static const bool wh_registered_##C = \
      ::wh::RegisterComponent<C>(#C, &wh_reflect_##C);   \
  static void wh_reflect_##C([[maybe_unused]] ::wh::TypeBuilder<C>& t)

// Plain structs inside components (a task, a way point entry) read and write their fields through
// a static Reflect(StructFields<S>&).
template <class S>
class StructFields {
 public:
  template <class F>
  StructFields& Field(const char* name, F S::*member) {
    fields.push_back(
        {name, [member](S& s, const json& j, RefResolver& r) { Codec<F>::Read(s.*member, j, r); },
         [member](const S& s, RefResolver& r) { return Codec<F>::Write(s.*member, r); }});
    return *this;
  }
  struct Entry {
    const char* name;
    std::function<void(S&, const json&, RefResolver&)> read;
    std::function<json(const S&, RefResolver&)> write;
  };
  std::vector<Entry> fields;
};

template <class S>
struct HasReflect<S, std::void_t<decltype(S::Reflect(std::declval<StructFields<S>&>()))>>
    : std::true_type {};

// ---- codecs: how each field type reads from and writes to scene data ----

template <class T>
struct Codec<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>> {
  static void Read(T& v, const json& j, RefResolver&) {
    if constexpr (std::is_same_v<T, bool>) {
      if (!j.is_boolean()) throw FieldError("expected true or false");
      v = j.get<bool>();
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
      using I = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>,
                                            std::type_identity<T>>::type;
      if (!j.is_number_integer()) throw FieldError("expected an integer");
      if (!detail::FitsInteger<I>(j))
        throw FieldError("expected an integer from " +
                         std::to_string(std::numeric_limits<I>::min()) + " to " +
                         std::to_string(std::numeric_limits<I>::max()));
      v = static_cast<T>(j.is_number_unsigned() ? static_cast<I>(j.get<unsigned long long>())
                                                : static_cast<I>(j.get<long long>()));
    } else {
      if (!j.is_number()) throw FieldError("expected a number");
      // A number beyond the field's range would turn into infinity.
      if (!std::isfinite(static_cast<T>(j.get<double>())))
        throw FieldError("expected a number within range");
      v = static_cast<T>(j.get<double>());
    }
  }
  static json Write(const T& v, RefResolver&) {
    if constexpr (std::is_enum_v<T>)
      return static_cast<long long>(v);
    else
      return v;
  }
};

template <>
struct Codec<std::string> {
  static void Read(std::string& v, const json& j, RefResolver&) {
    if (!j.is_string()) throw FieldError("expected a string");
    v = j.get<std::string>();
  }
  static json Write(const std::string& v, RefResolver&) { return v; }
};

void ReadFloats(const json& j, float* out, int n, const char* what);
// A plain argument from scene data (an int, float, string or bool); false for anything else.
bool PlainArg(const json& j, Arg* out);
template <>
struct Codec<Vec2> {
  static void Read(Vec2& v, const json& j, RefResolver&) { ReadFloats(j, &v.x, 2, "[x, y]"); }
  static json Write(const Vec2& v, RefResolver&) { return json::array({v.x, v.y}); }
};
template <>
struct Codec<Vec3> {
  static void Read(Vec3& v, const json& j, RefResolver&) { ReadFloats(j, &v.x, 3, "[x, y, z]"); }
  static json Write(const Vec3& v, RefResolver&) { return json::array({v.x, v.y, v.z}); }
};
template <>
struct Codec<Vec4> {
  static void Read(Vec4& v, const json& j, RefResolver&);
  static json Write(const Vec4& v, RefResolver&) { return json::array({v.x, v.y, v.z, v.w}); }
};
// Rotations are written as Euler angles in degrees.
template <>
struct Codec<Quat> {
  static void Read(Quat& v, const json& j, RefResolver&) {
    Vec3 e;
    ReadFloats(j, &e.x, 3, "Euler angles [x, y, z]");
    v = Euler(e);
  }
  static json Write(const Quat& v, RefResolver&) {
    Vec3 e = v.eulerAngles();
    return json::array({e.x, e.y, e.z});
  }
};

template <>
struct Codec<Ref<GameObject>> {
  static void Read(Ref<GameObject>& v, const json& j, RefResolver& r) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    r.Resolve(j, [&v](GameObject* o) { v = Ref<GameObject>(o); });
  }
  static json Write(const Ref<GameObject>& v, RefResolver& r) { return r.Write(v.get()); }
};

// A component reference names the object; the field's type picks the component on it.
template <class T>
struct Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static void Read(Ref<T>& v, const json& j, RefResolver& r) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    r.Resolve(j, [&v](GameObject* o) {
      T* c = o->GetComponent<T>();
      if (!c) throw FieldError("object '" + o->Path() + "' has no " + TypeName<T>());
      v = Ref<T>(c);
    });
  }
  static json Write(const Ref<T>& v, RefResolver& r) {
    return r.Write(v.get() ? v.get()->gameObject() : nullptr);
  }
};

template <>
struct Codec<EventList> {
  static void Read(EventList& v, const json& j, RefResolver& r);
  static json Write(const EventList& v, RefResolver& r);
};

template <class E>
struct Codec<std::vector<E>> {
  static void Read(std::vector<E>& v, const json& j, RefResolver& r) {
    if (!j.is_array()) throw FieldError("expected a list");
    v.clear();
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        Codec<E>::Read(v[i], j[i], r);
      } catch (const FieldError& e) {
        throw e.Within(std::to_string(i));
      }
    }
  }
  static json Write(const std::vector<E>& v, RefResolver& r) {
    json a = json::array();
    for (auto& e : v) a.push_back(Codec<E>::Write(e, r));
    return a;
  }
};

template <class S>
struct Codec<S, std::enable_if_t<HasReflect<S>::value>> {
  static const StructFields<S>& Fields() {
    static StructFields<S> f = [] {
      StructFields<S> x;
      S::Reflect(x);
      return x;
    }();
    return f;
  }
  static void Read(S& v, const json& j, RefResolver& r) {
    if (!j.is_object()) throw FieldError("expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
      const auto& fs = Fields().fields;
      auto f = std::find_if(fs.begin(), fs.end(), [&](auto& e) { return it.key() == e.name; });
      if (f == fs.end()) throw FieldError("unknown field '" + it.key() + "'", "/" + it.key());
      try {
        f->read(v, it.value(), r);
      } catch (const FieldError& e) {
        throw e.Within(it.key());
      }
    }
  }
  static json Write(const S& v, RefResolver& r) {
    json o = json::object();
    for (auto& f : Fields().fields) o[f.name] = f.write(v, r);
    return o;
  }
};

}  // namespace wh
