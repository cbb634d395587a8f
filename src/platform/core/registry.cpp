/*
 * Keeps the table of component types and uses it to run operations by name and to check event
 * lists. Registration fills one owning list plus two indexes into it, by name and by C++ type, and
 * lookups hand out pointers into that list. Reading an event list looks up each call's component
 * and operation in the same table, so the types it names must be registered first. Object
 * references are filled in later, through callbacks given to the resolver.
 */
#include "platform/core/registry.h"

#include <cmath>

#include "platform/core/log.h"

namespace wh {

namespace {
struct Types {
  std::vector<std::unique_ptr<ComponentType>> list;
  // The transparent comparator lets Find search with a string_view without building a string.
  std::map<std::string, ComponentType*, std::less<>> byName;
  std::map<std::type_index, ComponentType*> byType;
};
// Built on first use, because WH_COMPONENT registers from static initialisers, whose order across
// source files is not fixed.
Types& T() {
  static Types t;
  return t;
}
}  // namespace

const FieldInfo* ComponentType::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
const OpInfo* ComponentType::op(std::string_view n) const {
  for (auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

ComponentType& TypeRegistry::Add(std::string name, std::type_index type,
                                 std::function<std::unique_ptr<Component>()> create) {
  auto t = std::make_unique<ComponentType>();
  t->name = name;
  t->type = type;
  t->create = std::move(create);
  ComponentType* p = t.get();
  // The list holds unique_ptrs, so its growth moves only the pointers; p, the indexes and the
  // returned reference stay valid.
  T().list.push_back(std::move(t));
  T().byName[name] = p;
  T().byType[type] = p;
  return *p;
}

const ComponentType* TypeRegistry::Find(std::string_view name) {
  auto it = T().byName.find(name);
  return it == T().byName.end() ? nullptr : it->second;
}
const ComponentType* TypeRegistry::Find(std::type_index type) {
  auto it = T().byType.find(type);
  return it == T().byType.end() ? nullptr : it->second;
}
std::vector<const ComponentType*> TypeRegistry::All() {
  std::vector<const ComponentType*> out;
  for (auto& t : T().list) out.push_back(t.get());
  return out;
}

bool TypeRegistry::Call(Component* c, std::string_view op, const Arg& arg) {
  if (!c)
    throw MissingReferenceError("MissingReference: call of '" + std::string(op) +
                                "' on a component that does not exist");
  const ComponentType* t = c->type();
  // A component whose type is null is reported like one that lacks the operation.
  const OpInfo* o = t ? t->op(op) : nullptr;
  if (!o) {
    Log::Errorf("{} on '{}' has no operation '{}'", c->typeName(), c->gameObject()->Path(), op);
    return false;
  }
  try {
    // A mismatched argument throws during conversion, before the method runs, so the component is
    // not touched.
    o->call(c, arg);
  } catch (const FieldError& e) {
    Log::Errorf("{}.{} on '{}': {}", c->typeName(), op, c->gameObject()->Path(), e.what());
    return false;
  }
  return true;
}

void ReadFloats(const json& j, float* out, int n, const char* what) {
  if (!j.is_array() || static_cast<int>(j.size()) != n)
    throw FieldError(std::string("expected ") + what);
  for (int i = 0; i < n; ++i) {
    if (!j[i].is_number()) throw FieldError(std::string("expected numbers in ") + what);
    out[i] = j[i].get<float>();
    // Narrowing to float can overflow: 1e39 is a finite double but becomes infinity here. Elements
    // before the failing one are already written to out.
    if (!std::isfinite(out[i])) throw FieldError(std::string("a number out of range in ") + what);
  }
}

// Integers are tested before is_number, which also accepts them, so 3 becomes an int and 3.0 a
// float. When the result is false, out is unchanged.
bool PlainArg(const json& j, Arg* out) {
  if (j.is_boolean()) {
    *out = j.get<bool>();
  } else if (j.is_number_integer()) {
    // Arguments are ints: anything wider would wrap.
    if (!detail::FitsInteger<int>(j)) return false;
    *out = j.get<int>();
  } else if (j.is_number()) {
    if (!std::isfinite(j.get<float>())) return false;
    *out = j.get<float>();
  } else if (j.is_string()) {
    *out = j.get<std::string>();
  } else {
    return false;
  }
  return true;
}

void Codec<Vec4>::Read(Vec4& v, const json& j, RefResolver&) {
  // Colours may leave out alpha.
  if (j.is_array() && j.size() == 3) {
    // Writing from &v.x relies on the vector's components being consecutive floats.
    ReadFloats(j, &v.x, 3, "[r, g, b] or [r, g, b, a]");
    v.w = 1;
  } else {
    ReadFloats(j, &v.x, 4, "[r, g, b, a]");
  }
}

// An event call: { "target": PATH, "component": TYPE, "op": NAME, "arg": VALUE }
// where VALUE is an int, float, string, bool or { "object": PATH }.
void Codec<EventList>::Read(EventList& v, const json& j, RefResolver& r) {
  if (!j.is_array()) throw FieldError("expected a list of calls");
  v.calls.clear();
  // Sized once before the loop: the resolver callbacks keep references to these elements, so the
  // vector must not reallocate or go away until they have run.
  v.calls.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const json& c = j[i];
    std::string at = std::to_string(i);
    if (!c.is_object()) throw FieldError("expected a call object", "/" + at);
    for (auto it = c.begin(); it != c.end(); ++it)
      if (it.key() != "target" && it.key() != "component" && it.key() != "op" && it.key() != "arg")
        throw FieldError("unknown field '" + it.key() + "'", "/" + at + "/" + it.key());
    EventCall& call = v.calls[i];
    // contains comes first because indexing a const object with an absent key is undefined. A
    // third call without an op reports "/2/op".
    for (const char* k : {"target", "component", "op"})
      if (!c.contains(k) || !c[k].is_string())
        throw FieldError(std::string("missing or not a string: ") + k, "/" + at + "/" + k);
    call.component = c["component"].get<std::string>();
    call.op = c["op"].get<std::string>();
    const ComponentType* t = TypeRegistry::Find(call.component);
    if (!t) throw FieldError("unknown component '" + call.component + "'", "/" + at + "/component");
    const OpInfo* op = t->op(call.op);
    if (!op)
      throw FieldError(call.component + " has no operation '" + call.op + "'", "/" + at + "/op");
    r.Resolve(c["target"], [&call](GameObject* o) { call.target = Ref<GameObject>(o); });
    if (c.contains("arg")) {
      const json& a = c["arg"];
      call.hasArg = true;
      // An integer too wide for int, such as 3000000000, is refused here and ends in the error
      // below.
      if (PlainArg(a, &call.arg)) {
        // an int, float, string or bool
      } else if (a.is_object() && a.contains("object")) {
        // Makes the argument an empty object reference until the callback fills it.
        call.arg = Ref<GameObject>();
        r.Resolve(a["object"], [&call](GameObject* o) { call.arg = Ref<GameObject>(o); });
      } else {
        throw FieldError("an argument is an int, float, string, bool or {\"object\": PATH}",
                         "/" + at + "/arg");
      }
    }
  }
}

json Codec<EventList>::Write(const EventList& v, RefResolver& r) {
  json a = json::array();
  for (auto& c : v.calls) {
    json o = {{"target", r.Write(c.target.get())}, {"component", c.component}, {"op", c.op}};
    if (c.hasArg) {
      // Object arguments are wrapped under "object" so that Read can tell them from plain values.
      std::visit(
          [&](auto&& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>)
              o["arg"] = nullptr;
            else if constexpr (std::is_same_v<X, Ref<GameObject>>)
              o["arg"] = {{"object", r.Write(x.get())}};
            else
              o["arg"] = x;
          },
          c.arg);
    }
    a.push_back(o);
  }
  return a;
}

}  // namespace wh
