/*
 * Turns clip JSON into validated AnimationClip data, ties its tracks to objects and component
 * fields below a root, and writes sampled values into them. Parsing rejects bad input with a
 * FieldError that carries a path to the offending value, so sampling can index the key lists
 * without checking them again. ClipBinding::Bind must run before Sample: it resolves paths and
 * fields once, and Sample then only looks up keys and writes. Sample expects clip-local time, the
 * kind ClipLocalTime produces from a running time. Problems found while binding or firing events
 * are logged once per key in a list the caller owns, and the rest of the clip still plays.
 */
#include "platform/animation/clip.h"

#include <cmath>
#include <deque>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace wh {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& where) {
  throw FieldError(what, where);
}

float Number(const json& j, const std::string& where, const char* what) {
  // Finite as a float: 1e300 is a double but would be an endless clip.
  if (!j.is_number() || !std::isfinite(j.get<float>()))
    Fail(std::string("expected ") + what, where);
  return j.get<float>();
}

// Reads three floats straight into v starting at x. The error is thrown again with the caller's
// path, so the message points at the exact key.
Vec3 Vector(const json& j, const std::string& where) {
  Vec3 v;
  try {
    ReadFloats(j, &v.x, 3, "[x, y, z]");
  } catch (const FieldError& e) {
    Fail(e.what(), where);
  }
  return v;
}

ClipTrack ParseTrack(const json& t, const std::string& at) {
  if (!t.is_object()) Fail("a track is an object", at);
  ClipTrack tr;
  std::string property;
  // The first pass takes only the text fields. The keys wait until the track's kind is settled
  // below, because the kind decides how each value is read, whatever order the JSON lists them in.
  for (auto it = t.begin(); it != t.end(); ++it) {
    const std::string& k = it.key();
    if (k == "path" || k == "property" || k == "component" || k == "field") {
      if (!it->is_string()) Fail("expected a string", at + "/" + k);
      std::string s = it->get<std::string>();
      if (k == "path")
        tr.path = s;
      else if (k == "property")
        property = s;
      else if (k == "component")
        tr.component = s;
      else
        tr.field = s;
    } else if (k != "keys") {
      Fail("unknown track field '" + k + "'", at + "/" + k);
    }
  }
  // Either name alone is enough to select this branch, so a track with only "component" or only
  // "field" is reported here instead of being taken for a transform track.
  if (!tr.component.empty() || !tr.field.empty()) {
    if (tr.component.empty() || tr.field.empty() || !property.empty())
      Fail("a field track names both \"component\" and \"field\" and no \"property\"", at);
    tr.kind = ClipTrack::Kind::Field;
  } else if (property == "position") {
    tr.kind = ClipTrack::Kind::Position;
  } else if (property == "rotation") {
    tr.kind = ClipTrack::Kind::Rotation;
  } else if (property == "scale") {
    tr.kind = ClipTrack::Kind::Scale;
  } else if (property == "active") {
    tr.kind = ClipTrack::Kind::Active;
  } else {
    Fail("expected \"property\": position, rotation, scale or active, or a component and field",
         at + (property.empty() ? "" : "/property"));
  }
  // contains() comes first because operator[] on a const json must not be given a missing key. An
  // empty list is refused too, since length and sampling both rely on at least one key.
  if (!t.contains("keys") || !t["keys"].is_array() || t["keys"].empty())
    Fail("a track needs a list of [time, value] keys", at + "/keys");
  const json& keys = t["keys"];
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string kat = at + "/keys/" + std::to_string(i);
    const json& key = keys[i];
    if (!key.is_array() || key.size() != 2) Fail("a key is [time, value]", kat);
    float time = Number(key[0], kat + "/0", "a time in seconds");
    // Equal times are allowed and make a jump: keys at 0, 1, 1, 2 blend towards the second key,
    // then continue from the third at time 1.
    if (time < 0 || (!tr.times.empty() && time < tr.times.back()))
      Fail("key times start at 0 or later and ascend", kat + "/0");
    tr.times.push_back(time);
    const json& v = key[1];
    std::string vat = kat + "/1";
    // Each key adds one time and one entry to vecs, quats or numbers, depending on the kind, so a
    // single index serves both lists.
    switch (tr.kind) {
      case ClipTrack::Kind::Position:
      case ClipTrack::Kind::Scale:
        tr.vecs.push_back(Vector(v, vat));
        break;
      case ClipTrack::Kind::Rotation:
        // Angles become a quaternion once at load, so sampling blends rotations and not separate
        // angles.
        tr.quats.push_back(Euler(Vector(v, vat)));
        break;
      case ClipTrack::Kind::Active:
        if (!v.is_boolean()) Fail("expected true or false", vat);
        // Flags are stored as 1 or 0 in numbers, and Sample turns them back with a 0.5 threshold.
        tr.numbers.push_back(v.get<bool>() ? 1.f : 0.f);
        break;
      case ClipTrack::Kind::Field:
        if (v.is_boolean())
          tr.numbers.push_back(v.get<bool>() ? 1.f : 0.f);
        else
          tr.numbers.push_back(Number(v, vat, "a number or true/false"));
        break;
    }
  }
  return tr;
}

ClipEvent ParseEvent(const json& e, const std::string& at) {
  if (!e.is_object()) Fail("an event is an object", at);
  ClipEvent ev;
  bool hasOp = false;
  for (auto it = e.begin(); it != e.end(); ++it) {
    const std::string& k = it.key();
    const json& v = *it;
    if (k == "time") {
      ev.time = Number(v, at + "/time", "a time in seconds");
      if (ev.time < 0) Fail("event times are 0 or later", at + "/time");
    } else if (k == "op") {
      if (!v.is_string() || v.get<std::string>().empty())
        Fail("expected an operation name", at + "/op");
      ev.op = v.get<std::string>();
      hasOp = true;
    } else if (k == "arg") {
      if (!PlainArg(v, &ev.arg))
        Fail("an event argument is an int, float, string or bool", at + "/arg");
    } else {
      Fail("unknown event field '" + k + "'", at + "/" + k);
    }
  }
  // The time may be left out, in which case ClipEvent's own default stays, but an event without an
  // operation is an error.
  if (!hasOp) Fail("an event needs an \"op\"", at);
  return ev;
}

// Reads fields that are never references.
class NoRefs : public RefResolver {
 public:
  // The throw is a FieldError, so FieldBinding's setters catch it and drop the binding.
  void Resolve(const json&, std::function<void(GameObject*)>) override {
    throw FieldError("a reference field cannot be animated");
  }
  json Write(const GameObject*) override { return nullptr; }
};
// Holds no state, so one instance serves every codec and field call here that must be passed a
// resolver.
NoRefs gNoRefs;

}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::Parse(const json& j) {
  if (!j.is_object()) Fail("a clip is an object with tracks and events", "");
  auto c = std::make_shared<AnimationClip>();
  // The untouched JSON is kept so that an inline clip can be written back as it was read.
  c->source = j;
  bool hasLength = false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const json& v = *it;
    std::string at = "/" + k;
    if (k == "name") {
      if (!v.is_string()) Fail("expected a string", at);
      c->name = v.get<std::string>();
    } else if (k == "length") {
      c->length = Number(v, at, "a length in seconds");
      if (c->length < 0) Fail("a length is 0 or more", at);
      hasLength = true;
    } else if (k == "speed") {
      // Only finiteness is checked; zero and negative speeds pass.
      c->speed = Number(v, at, "a speed");
    } else if (k == "wrap") {
      // The codec does not know where in the clip it is reading, so the path is added here.
      try {
        Codec<WrapMode>::Read(c->wrap, v, gNoRefs);
      } catch (const FieldError& e) {
        Fail(e.what(), at);
      }
    } else if (k == "tracks") {
      if (!v.is_array()) Fail("expected a list of tracks", at);
      for (size_t i = 0; i < v.size(); ++i)
        c->tracks.push_back(ParseTrack(v[i], at + "/" + std::to_string(i)));
    } else if (k == "events") {
      if (!v.is_array()) Fail("expected a list of events", at);
      for (size_t i = 0; i < v.size(); ++i)
        c->events.push_back(ParseEvent(v[i], at + "/" + std::to_string(i)));
    } else {
      Fail("unknown clip field '" + k + "'", at);
    }
  }
  // The sort is stable, so events at the same time keep the order they have in the data.
  std::stable_sort(c->events.begin(), c->events.end(),
                   [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  // Without a stated length the clip reaches to its last key or event: keys ending at 1.5 and an
  // event at 2 give at least 2. Times ascend within a track, so back() is its latest. A stated
  // length is kept even when keys lie beyond it.
  if (!hasLength) {
    for (auto& t : c->tracks) c->length = std::max(c->length, t.times.back());
    for (auto& e : c->events) c->length = std::max(c->length, e.time);
  }
  return c;
}

double ClipLocalTime(const AnimationClip& c, double time) {
  if (time <= 0) return 0;
  // With length 2, time 5 gives 1 and time 2 gives 0 when looping; other wrap modes hold at 2. The
  // small limit keeps fmod from dividing by zero, and such a clip falls through to the clamp.
  if (c.wrap == WrapMode::Loop && c.length > 1e-6) return std::fmod(time, double(c.length));
  return std::min(time, double(c.length));
}

// ---- fields ----

bool FieldBinding::Bind(GameObject* obj, const std::string& type, const std::string& field,
                        std::string* why) {
  // Clearing everything first means a failed Bind leaves kind_ at None, which makes both setters
  // return false.
  kind_ = Kind::None;
  comp_.reset();
  info_ = nullptr;
  const ComponentType* t = TypeRegistry::Find(type);
  if (!t) {
    *why = "no component type '" + type + "'";
    return false;
  }
  Component* found = nullptr;
  // The first component with exactly this type pointer is used; further ones of the same type are
  // ignored.
  for (auto& c : obj->components())
    if (c->type() == t) {
      found = c.get();
      break;
    }
  if (!found) {
    *why = "'" + obj->Path() + "' has no " + type;
    return false;
  }
  comp_ = Ref<Component>(found);
  info_ = t->field(field);
  if (!info_) {
    // "enabled" is handled only when the type has no field of that name, so a reflected field
    // takes precedence. It goes through SetEnabled and leaves info_ null.
    if (field == "enabled") {
      kind_ = Kind::Enabled;
      return true;
    }
    *why = type + " has no field '" + field + "'";
    return false;
  }
  // The kind is taken from the JSON the field writes at present. Integers are tested before
  // numbers in general because is_number() is true for both. Null, lists and objects match no kind
  // and are refused.
  json now = info_->write(found, gNoRefs);
  if (now.is_boolean())
    kind_ = Kind::Bool;
  else if (now.is_number_integer())
    kind_ = Kind::Int;
  else if (now.is_number())
    kind_ = Kind::Float;
  else if (now.is_string())
    kind_ = Kind::Text;
  else {
    *why = type + "." + field + " is not a number, flag or text";
    return false;
  }
  return true;
}

bool FieldBinding::SetNumber(float v) {
  Component* c = comp_.get();
  if (!c || kind_ == Kind::None) return false;
  try {
    switch (kind_) {
      case Kind::Float:
        info_->read(c, json(v), gNoRefs);
        break;
      case Kind::Int:
        // Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3 and -2.5
        // becomes -3.
        info_->read(c, json(static_cast<long long>(std::lround(v))), gNoRefs);
        break;
      case Kind::Bool:
        info_->read(c, json(v >= 0.5f), gNoRefs);
        break;
      case Kind::Enabled:
        c->SetEnabled(v >= 0.5f);
        break;
      case Kind::Text:
        info_->read(c, json(fmt::format("{}", v)), gNoRefs);
        break;
      case Kind::None:
        break;
    }
  } catch (const FieldError&) {
    // A field that rejects a value is given up until the next Bind, so it does not throw again on
    // each sample.
    kind_ = Kind::None;
    return false;
  }
  return true;
}

bool FieldBinding::SetText(const std::string& v) {
  Component* c = comp_.get();
  if (!c || kind_ != Kind::Text) return false;
  try {
    info_->read(c, json(v), gNoRefs);
  } catch (const FieldError&) {
    kind_ = Kind::None;
    return false;
  }
  return true;
}

// ---- binding and sampling ----

GameObject* FindByClipPath(GameObject* root, const std::string& path) {
  std::string_view p = path;
  while (p.rfind("./", 0) == 0) p.remove_prefix(2);
  // "", "." and "./" all mean the root itself, and "././Body" is looked up as "Body".
  if (p.empty() || p == ".") return root;
  return root->Find(p);
}

void WarnOnce(std::vector<std::string>& warned, const std::string& key, const std::string& text) {
  // The key, not the text, decides what counts as a repeat, so two messages sharing a key are
  // logged once per list.
  if (std::find(warned.begin(), warned.end(), key) != warned.end()) return;
  warned.push_back(key);
  Log::Warning(text);
}

void ClipBinding::Bind(GameObject* root, const ClipPtr& clip, std::vector<std::string>& warned) {
  // Targets point into the clip's track vector, so the clip is held here and its tracks must not
  // be changed while bound.
  clip_ = clip;
  targets_.clear();
  if (!clip) return;
  targets_.reserve(clip->tracks.size());
  for (const ClipTrack& t : clip->tracks) {
    GameObject* o = FindByClipPath(root, t.path);
    if (!o) {
      WarnOnce(warned, "path:" + clip->name + ":" + t.path,
               fmt::format("clip '{}' on '{}': no object at path '{}'", clip->name, root->Path(),
                           t.path));
      // A track that cannot be bound is left out and the others still play, so targets_ can be
      // shorter than the track list.
      continue;
    }
    Target target;
    target.track = &t;
    target.obj = Ref<GameObject>(o);
    if (t.kind == ClipTrack::Kind::Field) {
      std::string why;
      if (!target.field.Bind(o, t.component, t.field, &why)) {
        WarnOnce(warned, "field:" + clip->name + ":" + t.path + ":" + t.component + "." + t.field,
                 fmt::format("clip '{}' on '{}': {}", clip->name, root->Path(), why));
        continue;
      }
    }
    targets_.push_back(std::move(target));
  }
}

size_t KeyAt(const std::vector<float>& times, double t, float* blend) {
  // Finds the first key later than t, so the key before it is the last one at or before t. For
  // times 0, 1, 1, 2 and t = 1 that is index 2 with blend 0; at t = 1.5 it is index 2 with blend
  // 0.5. Before the first key and after the last, the end key is held.
  auto it = std::upper_bound(times.begin(), times.end(), t);
  if (it == times.begin()) {
    *blend = 0;
    return 0;
  }
  size_t i = static_cast<size_t>(it - times.begin()) - 1;
  if (i + 1 >= times.size()) {
    *blend = 0;
    return i;
  }
  float span = times[i + 1] - times[i];
  *blend = span > 0 ? static_cast<float>((t - times[i]) / span) : 1.f;
  return i;
}

void ClipBinding::Sample(double local) {
  for (Target& tg : targets_) {
    GameObject* o = tg.obj.get();
    // The object may have gone since Bind; its track is skipped and the others go on.
    if (!o) continue;
    const ClipTrack& t = *tg.track;
    float f;
    size_t i = KeyAt(t.times, local, &f);
    // On the last key j equals i, so the blends below read no further than the list's end.
    size_t j = std::min(i + 1, t.times.size() - 1);
    switch (t.kind) {
      case ClipTrack::Kind::Position:
        o->transform.SetLocalPosition(t.vecs[i] + (t.vecs[j] - t.vecs[i]) * f);
        break;
      case ClipTrack::Kind::Scale:
        o->transform.SetLocalScale(t.vecs[i] + (t.vecs[j] - t.vecs[i]) * f);
        break;
      case ClipTrack::Kind::Rotation:
        o->transform.SetLocalRotation(f > 0 ? Slerp(t.quats[i], t.quats[j], f) : t.quats[i]);
        break;
      case ClipTrack::Kind::Active: {
        bool on = t.numbers[i] >= 0.5f;
        // Activity is stepped, not blended, and SetActive is called only on a real change, not on
        // every sample.
        if (o->activeSelf() != on) o->SetActive(on);
        break;
      }
      case ClipTrack::Kind::Field:
        if (!tg.field.bound()) break;
        if (tg.field.stepped())
          tg.field.SetNumber(t.numbers[i]);
        else
          tg.field.SetNumber(t.numbers[i] + (t.numbers[j] - t.numbers[i]) * f);
        break;
    }
  }
}

void FireClipEvent(GameObject* obj, const ClipEvent& e, std::vector<std::string>& warned) {
  // An operation may destroy the object, so it is tracked by a Ref and checked before obj is used
  // again.
  Ref<GameObject> self(obj);
  bool any = false;
  // Copy: an operation may add or remove components. The copies are kept per nesting level (an
  // operation may fire another event), so that firing allocates nothing once warm.
  thread_local std::deque<std::vector<Ref<Component>>> lists;  // growing keeps references
  thread_local size_t depth = 0;
  // depth rises by one per nested call, so at most one list is missing here. The reference taken
  // next stays valid when a nested call adds another, which a vector of lists would not promise.
  if (lists.size() <= depth) lists.emplace_back();
  std::vector<Ref<Component>>& comps = lists[depth];
  comps.clear();
  // The destructor lowers depth on every way out, exceptions included. A nested call made from an
  // operation therefore gets its own list and cannot clear the one being walked below.
  struct Level {
    Level() { ++depth; }
    ~Level() { --depth; }
  } level;
  for (auto& c : obj->components()) comps.emplace_back(c.get());
  for (auto& r : comps) {
    Component* c = r.get();
    // Skips components that an earlier operation in this loop removed, and all the rest once the
    // object itself is gone.
    if (!c || !self) continue;
    const ComponentType* t = c->type();
    if (!t || !t->op(e.op)) continue;
    any = true;
    obj->engine().Guard(c, e.op.c_str(), [&] { TypeRegistry::Call(c, e.op, e.arg); });
  }
  if (!any && self)
    WarnOnce(
        warned, "op:" + e.op,
        fmt::format("clip event '{}' on '{}': no component has that operation", e.op, obj->Path()));
}

// ---- clip fields ----

void Codec<ClipPtr>::Read(ClipPtr& v, const json& j, RefResolver&) {
  if (j.is_null()) {
    v.reset();
    return;
  }
  if (j.is_string()) {
    v = LoadClipFile(j.get<std::string>());
    return;
  }
  if (!j.is_object()) throw FieldError("a clip is a clip file name or the clip's data");
  auto c = AnimationClip::Parse(j);
  // Binding warnings identify a clip by its name, and an inline clip has no file name to fall back
  // on. v is assigned only after this check, so a failed read leaves the old clip in place.
  if (c->name.empty()) throw FieldError("an inline clip needs a \"name\"", "/name");
  v = c;
}

json Codec<ClipPtr>::Write(const ClipPtr& v, RefResolver&) {
  if (!v) return nullptr;
  // A clip from a file is saved as its file name, an inline one as its original JSON; Read accepts
  // both forms.
  if (!v->file.empty()) return v->file;
  return v->source;
}

}  // namespace wh
