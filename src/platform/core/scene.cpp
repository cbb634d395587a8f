/*
 * Turns JSON scene and prefab files, or registered builder functions, into live game objects, and
 * replaces, extends or clones what the active scene holds. A text becomes a JsonDocument that can
 * map a place in the data back to a line; SceneBuilder then expands prefabs and makes the whole
 * object tree without waking it; only after that are references resolved, roots handed to a Scene
 * and the objects woken by the engine. Faults travel as a LoadFailure with a JSON path, which
 * BuildObjects turns into a LoadError with file and line. LoadScene and LoadSceneAsync only leave
 * a request for ApplyPending, while LoadNow, Instantiate, InstantiatePrefab and Clone act at once.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/registry.h"

namespace wh {

using json = nlohmann::json;

// ---- Scene ----

Scene::Scene(Engine& e, std::string name, int buildIndex)
    : engine_(e), name_(std::move(name)), buildIndex_(buildIndex) {}

// The loop ends only when roots_ is empty, so DestroyNow must have taken its root out of the list
// by the time it returns; a root left in place would be destroyed again without end.
Scene::~Scene() {
  // Every object gets its OnDisable and OnDestroy before it goes.
  while (!roots_.empty()) engine_.DestroyNow(roots_.back().get());
}

// Splits off the first name and leaves the rest to the object: "Door/Handle" looks for a root
// "Door" and asks it for "Handle". A path without a slash, or with nothing after it, gives the
// root itself.
GameObject* Scene::Find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest =
      slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  // The first live root of that name decides. If it has nothing at `rest`, the result is null, and
  // a later root with the same name is not tried.
  for (auto& r : roots_)
    if (r->name == first && !r->destroyPending()) return rest.empty() ? r.get() : r->Find(rest);
  return nullptr;
}

// Hands ownership of a root to the caller, who then decides how long it lives. An object that is
// not a root of this scene gives null and changes nothing.
std::unique_ptr<GameObject> Scene::Detach(GameObject* root) {
  // From the back: a scene ends from its last root, and new roots are the likeliest to go.
  auto rit = std::find_if(roots_.rbegin(), roots_.rend(), [&](auto& r) { return r.get() == root; });
  if (rit == roots_.rend()) return nullptr;
  // The base of a reverse iterator stands one past the element it refers to, so one step back
  // gives the forward iterator that erase needs.
  auto it = std::prev(rit.base());
  // The pointer is moved out before the erase; erasing first would delete the object.
  auto owned = std::move(*it);
  roots_.erase(it);
  engine_.RunListChanged();
  owned->scene_ = nullptr;
  return owned;
}

// Takes ownership and makes the object a root whatever it was built under, hence the cleared
// parent. It wakes nothing: callers add their objects first and call AwakeAndEnable afterwards.
void Scene::AddRoot(std::unique_ptr<GameObject> root) {
  root->scene_ = this;
  root->parent_ = nullptr;
  roots_.push_back(std::move(root));
  engine_.RunListChanged();
}

std::string LoadError::ToString() const {
  std::string s = file;
  if (line > 0) s.append(":").append(std::to_string(line));
  if (!path.empty()) s.append(": ").append(path);
  return s.append(": ").append(message);
}

// ---- JSON with line numbers ----

namespace {
// One step of the path from the document root to a value: an index in a list or a key.
struct PathStep {
  // Tells which of the two fields below counts: `index` when true, `key` when false.
  bool array;
  size_t index = 0;
  // A view into the walked text, so a step must not outlive that text.
  std::string_view key;  // as written in the text (escapes left as they are)
};

// Walks the values of a JSON text (comments allowed) in document order, keeping only the path of
// the current value. `visit(path, line, container)` is called where each value starts and returns
// false to stop. Text that is not JSON is walked as far as it goes; the parser reports it.
template <class Visit>
void WalkJson(std::string_view t, Visit&& visit) {
  // One step per open list or object. A container is visited before its own step is pushed, so the
  // path seen by `visit` leads to the container and its length is the number of containers around
  // it.
  std::vector<PathStep> path;
  int line = 1;
  size_t i = 0, n = t.size();
  // True only where the next string in an object is a key, which is after '{' and after a comma.
  // It is what tells a key from a string value, since the colon is simply skipped.
  bool expectKey = false;
  while (i < n) {
    char c = t[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == ':') {
      ++i;
    } else if (c == '/' && i + 1 < n && t[i + 1] == '/') {
      while (i < n && t[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && t[i + 1] == '*') {
      i += 2;
      while (i + 1 < n && !(t[i] == '*' && t[i + 1] == '/')) {
        if (t[i] == '\n') ++line;
        ++i;
      }
      // May step past the end when the comment is never closed; the outer loop's test `i < n` then
      // ends the walk.
      i += 2;
    } else if (c == '{' || c == '[') {
      if (!visit(path, line, true)) return;
      // The new step starts at index 0 with an empty key. A list is therefore right for its first
      // item at once, while an object's step gets its key when the key is read.
      path.push_back({c == '['});
      expectKey = c == '{';
      ++i;
    } else if (c == '}' || c == ']') {
      // Text that is not JSON may close more than it opened, so the path is checked before the
      // pop.
      if (!path.empty()) path.pop_back();
      expectKey = false;
      ++i;
    } else if (c == ',') {
      // A comma moves the innermost container on: in [4, 5] the 5 is visited with index 1. In an
      // object it announces the next key instead.
      if (!path.empty()) {
        if (path.back().array)
          ++path.back().index;
        else
          expectKey = true;
      }
      ++i;
    } else if (c == '"') {
      size_t start = ++i;
      // The line is taken before the string is walked, because a raw newline inside a malformed
      // string moves `line` on.
      int startLine = line;
      while (i < n && t[i] != '"') {
        // Steps over the escaped character, so that the quote in \" does not end the string.
        if (t[i] == '\\' && i + 1 < n) ++i;
        if (t[i] == '\n') ++line;
        ++i;
      }
      // An unclosed string runs to the end of the text, and the view ends there too.
      std::string_view s = t.substr(start, std::min(i, n) - start);
      ++i;
      // A key is stored in the path and not visited; the visit comes with its value.
      if (expectKey && !path.empty() && !path.back().array) {
        path.back().key = s;
        expectKey = false;
      } else if (!visit(path, startLine, false)) {
        return;
      }
    } else {
      if (!visit(path, line, false)) return;
      // A number or literal; anything else (a stray slash, a NUL) is one byte, so the walk goes on.
      constexpr std::string_view ends(",}]/ \t\r\n");
      size_t start = i;
      while (i < n && ends.find(t[i]) == std::string_view::npos) ++i;
      // A stray slash is itself in `ends`, so the loop above does not move; without this step the
      // walk would stay on it for good.
      if (i == start) ++i;
    }
  }
}

// Lines count from 1, and an offset past the end is held to the end. A newline exactly at `byte`
// is not counted, so a fault on a newline belongs to the line it closes.
int LineAt(const std::string& t, size_t byte) {
  return 1 + static_cast<int>(std::count(t.begin(), t.begin() + std::min(byte, t.size()), '\n'));
}

// Builds the document as the library does, but counts nesting and keeps the position of the
// first fault instead of throwing.
class DomBuilder : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  // The false turns off the library's exceptions for parse faults, which then arrive in
  // parse_error below. The methods here hide the base's and are not virtual; they are called
  // because sax_parse is a template on the handler's own type.
  DomBuilder(json& root, int maxDepth) : json_sax_dom_parser(root, false), maxDepth_(maxDepth) {}
  bool start_object(std::size_t len) { return Enter() && json_sax_dom_parser::start_object(len); }
  bool start_array(std::size_t len) { return Enter() && json_sax_dom_parser::start_array(len); }
  bool end_object() {
    // Every end pairs with a start that went through Enter, so siblings do not add up: [[],[]]
    // never gets beyond depth 2.
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t byte, const std::string&, const Exception& ex) {
    // The library counts bytes from 1, up to the last one it read; 0 stays as the mark for no
    // position.
    byte_ = byte;
    message_ = ex.what();
    return false;
  }
  // Stays true after a refused start: returning false stops the parser, so no end call lowers the
  // count again.
  bool tooDeep() const { return depth_ > maxDepth_; }
  size_t byte() const { return byte_; }
  const std::string& message() const { return message_; }

 private:
  // The count goes up even when the answer is no, which is what tooDeep looks for. With a limit of
  // 2 the third nested '[' makes depth 3 and is refused.
  bool Enter() { return ++depth_ <= maxDepth_; }
  int depth_ = 0, maxDepth_;
  size_t byte_ = 0;
  std::string message_;
};
}  // namespace

// Either returns a whole document or fills `error`, if there is one, and returns nothing; a
// half-built root is dropped with `doc`. Comments in the text are accepted, anything after the
// first value is not.
std::optional<JsonDocument> JsonDocument::Parse(const std::string& text, const std::string& file,
                                                LoadError* error, int maxDepth) {
  JsonDocument doc;
  doc.file = file;
  auto fail = [&](int line, std::string message) -> std::optional<JsonDocument> {
    if (error) *error = {file, line, "", std::move(message)};
    return std::nullopt;
  };
  DomBuilder dom(doc.root, maxDepth);
  bool ok = false;
  try {
    ok = json::sax_parse(text, &dom, json::input_format_t::json, /*strict=*/true,
                         /*ignore_comments=*/true);
  } catch (const std::exception& e) {  // the library's own faults, and running out of memory
    return fail(0, std::string("invalid JSON: ") + e.what());
  }
  // Must be asked before `ok`: a refused level also makes sax_parse return false, but leaves no
  // message and no position.
  if (dom.tooDeep()) {
    int line = 0;
    // Finds the line by walking the text again. The root container has path length 0, so with a
    // limit of 2 the first container at length 2 is the third level, the one that was refused.
    // Lines start at 1, so 0 means not found yet and keeps the walk going.
    WalkJson(text, [&](const std::vector<PathStep>& path, int at, bool container) {
      if (container && static_cast<int>(path.size()) >= maxDepth) line = at;
      return line == 0;
    });
    return fail(line, fmt::format("invalid JSON: lists and objects nest deeper than {}", maxDepth));
  }
  if (!ok) {
    // "[json.exception.parse_error.101] parse error at line 3, column 2: ..." -> "parse error ..."
    const std::string& what = dom.message();
    auto pos = what.find("] ");
    // Turns the count of bytes read into the offset of the last byte read, keeping 0 as it is so
    // that the unsigned value does not wrap.
    return fail(LineAt(text, dom.byte() > 0 ? dom.byte() - 1 : 0),
                "invalid JSON: " + (pos == std::string::npos ? what : what.substr(pos + 2)));
  }
  // The text is kept because LineOf walks it again; the parsed values carry no positions.
  doc.text_ = text;
  return doc;
}

std::optional<JsonDocument> JsonDocument::Load(const std::string& file, LoadError* error,
                                               size_t maxBytes, int maxDepth) {
  std::string why;
  auto text = ReadFile(file, maxBytes, &why);
  if (!text) {
    if (error) *error = {file, 0, "", "cannot read the file: " + why};
    return std::nullopt;
  }
  return Parse(*text, file, error, maxDepth);
}

// Gives the line of the value at `pointer`, or of its nearest ancestor in the text. That matters
// for prefabs: if "/objects/2/layer" came from the prefab, the scene text has no such value and
// the line of "/objects/2" is returned. An empty pointer gives the root's line; 0 comes back only
// if the text holds no value.
int JsonDocument::LineOf(const std::string& pointer) const {
  std::vector<std::string_view> want;
  for (size_t at = 0; at < pointer.size() && pointer[at] == '/';) {
    size_t next = std::min(pointer.find('/', at + 1), pointer.size());
    // The views point into `pointer`, which outlives them here. "/objects/2" gives "objects" and
    // "2".
    want.push_back(std::string_view(pointer).substr(at + 1, next - at - 1));
    at = next;
  }
  int best = 0;
  size_t bestDepth = 0;
  WalkJson(text_, [&](const std::vector<PathStep>& path, int line, bool) {
    // Deeper than the goal cannot be a better match; the walk goes on because the goal may still
    // come.
    if (path.size() > want.size()) return true;
    for (size_t k = 0; k < path.size(); ++k) {
      const PathStep& s = path[k];
      if (s.array ? want[k] != std::to_string(s.index) : want[k] != s.key) return true;
    }
    // A longer matching path is a closer ancestor. At equal depth the first one found stays.
    if (best == 0 || path.size() > bestDepth) {
      best = line;
      bestDepth = path.size();
    }
    return path.size() < want.size();  // found the value itself
  });
  return best;
}

// ---- building objects from scene data ----

// Scene and prefab names come from scene data and preferences too: plain names, never paths.
static bool PlainName(const std::string& name) {
  // Without slashes and ".." a name cannot lead out of the directory it is put into. The length is
  // at most 127 characters, and the unsigned char parameter is needed because isalnum is undefined
  // for negative values.
  return !name.empty() && name.size() < 128 &&
         std::all_of(name.begin(), name.end(),
                     [](unsigned char c) {
                       return std::isalnum(c) || c == '_' || c == '-' || c == ' ' || c == '.';
                     }) &&
         name.find("..") == std::string::npos;
}

// Thrown anywhere below BuildObjects, which catches it and looks up the line. `pointer` is a path
// in the document being loaded, also when the fault lies in a prefab it names.
struct LoadFailure {
  std::string pointer;
  std::string message;
};

// Builds objects from JSON without waking them; references resolve once every object exists.
class SceneBuilder : public RefResolver {
 public:
  SceneBuilder(Engine& e, SceneManager& sm) : engine_(e), sm_(sm) {}

  // Objects inside objects, counted through prefabs too: the builder recurses per level.
  static constexpr int kMaxObjectDepth = 32;
  // Prefabs that start from other prefabs.
  static constexpr size_t kMaxPrefabChain = 16;

  // `prefab` names the prefab being instanced by name, so that it cannot include itself.
  void Enter(const std::string& prefab) { prefabs_.push_back(prefab); }

  // Makes one object and, by recursion, its children, and returns it owned but not yet in its
  // parent's list or any scene. `ptr` is where `entry` stands in the document. A throw drops the
  // part built so far through its unique_ptrs.
  std::unique_ptr<GameObject> Build(const json& entry, const std::string& ptr, GameObject* parent,
                                    int depth = 0) {
    // Depth starts at 0, so levels 0 to 31 pass and a 33rd nested object is refused.
    if (depth >= kMaxObjectDepth)
      throw LoadFailure{ptr, fmt::format("objects nest deeper than {}", kMaxObjectDepth)};
    if (!entry.is_object()) throw LoadFailure{ptr, "expected an object"};
    json merged;
    const json* e = &entry;
    // Names pushed from here on stay in prefabs_ while the children are built. A prefab "A" with a
    // child that uses "A" is thus refused as "A -> A" rather than expanded forever.
    size_t prefabMark = prefabs_.size();
    if (entry.contains("prefab")) {
      merged = ExpandPrefab(entry, ptr);
      e = &merged;
    }
    static const char* known[] = {"name",     "tag",   "layer",      "active",   "position",
                                  "rotation", "scale", "components", "children", "prefab"};
    // Checked after the merge, so an unknown field in the prefab is refused as well as one in the
    // entry.
    for (auto it = e->begin(); it != e->end(); ++it)
      if (std::find(std::begin(known), std::end(known), it.key()) == std::end(known))
        throw LoadFailure{ptr + "/" + it.key(), "unknown object field '" + it.key() + "'"};
    auto obj = std::make_unique<GameObject>(&engine_, Str(*e, "name", ptr, "GameObject"));
    obj->tag = Str(*e, "tag", ptr, "Untagged");
    if (e->contains("layer")) {
      // The type test comes first, so the range is only ever compared on a whole number.
      if (!(*e)["layer"].is_number_integer() || (*e)["layer"] < 0 || (*e)["layer"] > 31)
        throw LoadFailure{ptr + "/layer", "expected a layer number 0..31"};
      obj->layer = (*e)["layer"];
    }
    if (e->contains("active")) {
      if (!(*e)["active"].is_boolean())
        throw LoadFailure{ptr + "/active", "expected true or false"};
      obj->activeSelf_ = (*e)["active"];
    }
    // Set before the components are read and kept for later: "../" references climb through it
    // when they are resolved.
    obj->parent_ = parent;
    RefResolver& self = *this;
    // Without the key the setter is not called and the Transform keeps its own default. The value
    // passed in is only something to read into, so Vec3{} for the scale does not mean a scale of
    // zero.
    auto transform = [&]<class T>(const char* key, T value, auto set) {
      if (!e->contains(key)) return;
      try {
        Codec<T>::Read(value, (*e)[key], self);
      } catch (const FieldError& fe) {
        throw LoadFailure{ptr + "/" + key + fe.where, fe.what()};
      }
      (obj->transform.*set)(value);
    };
    transform("position", Vec3{}, &Transform::SetLocalPosition);
    transform("rotation", Quat{}, &Transform::SetLocalRotation);
    transform("scale", Vec3{}, &Transform::SetLocalScale);
    if (e->contains("components")) {
      const json& comps = (*e)["components"];
      if (!comps.is_array()) throw LoadFailure{ptr + "/components", "expected a list"};
      for (size_t i = 0; i < comps.size(); ++i)
        AddComponent(*obj, comps[i], ptr + "/components/" + std::to_string(i));
    }
    if (e->contains("children")) {
      const json& ch = (*e)["children"];
      if (!ch.is_array()) throw LoadFailure{ptr + "/children", "expected a list"};
      // The child joins the list only when complete, and the lists keep the file's order.
      for (size_t i = 0; i < ch.size(); ++i)
        obj->children_.push_back(
            Build(ch[i], ptr + "/children/" + std::to_string(i), obj.get(), depth + 1));
    }
    prefabs_.resize(prefabMark);  // siblings may use the same prefab
    return obj;
  }

  // Runs the reference fixups; call after every object of the load is built.
  void ResolveAll(const std::vector<GameObject*>& roots) {
    for (auto& f : fixups_) {
      GameObject* target = Lookup(f.value, f.base, roots);
      if (!target) throw LoadFailure{f.pointer, "dangling reference '" + f.value.dump() + "'"};
      try {
        f.assign(target);
      } catch (const FieldError& e) {
        throw LoadFailure{f.pointer, e.what()};
      }
    }
    fixups_.clear();
  }

  // Called while AddComponent reads a field; it relies on current_ and currentPointer_ being set
  // for that field. The target is not looked up here, only noted together with the object that
  // relative paths start from.
  void Resolve(const json& j, std::function<void(GameObject*)> assign) override {
    if (!j.is_string()) throw FieldError("expected an object path");
    fixups_.push_back({j, current_, currentPointer_ + pendingWhere_, std::move(assign)});
  }
  json Write(const GameObject* target) override { return target ? json(target->Path()) : json(); }

 private:
  struct Fixup {
    json value;
    // A plain pointer that stays good while the load runs: objects live on the heap, and moving
    // their unique_ptr does not move them.
    GameObject* base;
    std::string pointer;
    std::function<void(GameObject*)> assign;
  };

  static std::string Str(const json& e, const char* key, const std::string& ptr, const char* def) {
    if (!e.contains(key)) return def;
    if (!e[key].is_string()) throw LoadFailure{ptr + "/" + key, "expected a string"};
    return e[key];
  }

  // Finds a target by path. "." is the object holding the component, "./" and "../" start from it,
  // and other paths start at a root, with or without a leading slash. Null means dangling.
  GameObject* Lookup(const json& v, GameObject* base, const std::vector<GameObject*>& roots) {
    std::string path = v.get<std::string>();
    if (path == ".") return base;
    if (path.rfind("./", 0) == 0 || path.rfind("../", 0) == 0) {
      GameObject* cur = base;
      std::string_view rest = path;
      // Each "../" climbs one parent and each "./" is dropped: "../../Lamp/Bulb" goes up twice and
      // then asks that object for "Lamp/Bulb". Climbing above a root makes `cur` null and ends the
      // loop.
      while (cur && (rest.rfind("../", 0) == 0 || rest.rfind("./", 0) == 0)) {
        if (rest.rfind("../", 0) == 0) {
          cur = cur->parent();
          rest.remove_prefix(3);
        } else {
          rest.remove_prefix(2);
        }
      }
      return cur ? (rest.empty() ? cur : cur->Find(rest)) : nullptr;
    }
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    // Roots of this load come before anything the engine finds. Once a root's name matches, it
    // decides, even if the rest of the path is not below it.
    for (GameObject* r : roots)
      if (r->name == first) return rest.empty() ? r : r->Find(rest);
    return engine_.Find(path);
  }

  // Creates a component and fills its fields, adding it to the object only when all have been
  // read. The type name must be registered and every other key must be "enabled" or a field of
  // that type, so a misspelled field is an error and not ignored.
  void AddComponent(GameObject& obj, const json& c, const std::string& ptr) {
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
      throw LoadFailure{ptr, "a component needs a \"type\""};
    std::string typeName = c["type"];
    const ComponentType* t = TypeRegistry::Find(typeName);
    if (!t) throw LoadFailure{ptr + "/type", "unknown component '" + typeName + "'"};
    auto comp = t->create();
    // Owner and current object are set before any field is read, since a reference field records
    // current_ as the base of its path.
    comp->owner_ = &obj;
    current_ = &obj;
    // nlohmann::json keeps keys sorted, so fields are read by name order and not in the order of
    // the file.
    for (auto it = c.begin(); it != c.end(); ++it) {
      const std::string& key = it.key();
      if (key == "type") continue;
      if (key == "enabled") {
        if (!it->is_boolean()) throw LoadFailure{ptr + "/enabled", "expected true or false"};
        comp->enabled_ = *it;
        continue;
      }
      const FieldInfo* f = t->field(key);
      if (!f) throw LoadFailure{ptr + "/" + key, "unknown field '" + key + "' of " + typeName};
      currentPointer_ = ptr + "/" + key;
      pendingWhere_.clear();
      try {
        // A FieldError carries the place inside the value, which is added to the pointer; other
        // exceptions only get the field's own place.
        ReadField(*f, comp.get(), *it);
      } catch (const FieldError& e) {
        throw LoadFailure{currentPointer_ + e.where, std::string(e.what())};
      } catch (const std::exception& e) {
        throw LoadFailure{currentPointer_, std::string("cannot be read: ") + e.what()};
      }
    }
    obj.components_.push_back(std::move(comp));
  }

  // Reads one field; references inside lists record where they stood.
  void ReadField(const FieldInfo& f, Component* c, const json& j) { f.read(c, j, *this); }

  // The prefab's object with the entry's fields over it. A prefab may itself start from a prefab;
  // the names on the way are kept (`prefabs_`), so that one including itself is refused.
  json ExpandPrefab(const json& entry, const std::string& ptr) {
    const json& named = entry["prefab"];
    if (!named.is_string() || !PlainName(named.get<std::string>()))
      throw LoadFailure{ptr + "/prefab",
                        "expected a prefab name (letters, digits, '_', '-', ' ' and '.')"};
    std::string name = named.get<std::string>();
    if (std::find(prefabs_.begin(), prefabs_.end(), name) != prefabs_.end()) {
      std::string chain;
      for (auto& p : prefabs_) chain += p + " -> ";
      throw LoadFailure{ptr + "/prefab",
                        "prefab '" + name + "' includes itself (" + chain + name + ")"};
    }
    // Counts the names open at this point, those of the enclosing objects included; the
    // seventeenth is refused.
    if (prefabs_.size() >= kMaxPrefabChain)
      throw LoadFailure{ptr + "/prefab",
                        fmt::format("prefabs include each other deeper than {}", kMaxPrefabChain)};
    // Pushed before the file is read and left there on return; Build cuts the list back once the
    // object and its children are done.
    prefabs_.push_back(name);
    LoadError err;
    auto doc = JsonDocument::Load(sm_.PrefabPath(name), &err);
    if (!doc) throw LoadFailure{ptr + "/prefab", "prefab '" + name + "': " + err.ToString()};
    if (!doc->root.is_object())
      throw LoadFailure{ptr + "/prefab",
                        "prefab '" + name + "': " + doc->file + ": expected one object"};
    json base = std::move(doc->root);
    if (base.contains("prefab")) base = ExpandPrefab(base, ptr);
    Merge(base, entry, ptr);
    return base;
  }

  // Returns a pointer into `o`, without a copy, or null if `o` is no object or the key is absent
  // or not a string. It is good only while `o` stays unchanged.
  static const std::string* StringAt(const json& o, const char* key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  }

  // Lays `over` (an object entry at `ptr`) over `base` (an object): fields replace fields,
  // components are matched by type and order, children by name.
  static void Merge(json& base, const json& over, const std::string& ptr) {
    for (auto it = over.begin(); it != over.end(); ++it) {
      const std::string& k = it.key();
      if (k == "prefab") continue;
      // Merging needs a list on both sides. Otherwise the new value replaces the old one whole, as
      // a position does, and Build checks its type afterwards.
      bool lists = it->is_array() && base.contains(k) && base[k].is_array();
      if (k == "components" && lists) {
        std::map<std::string, int> seen;
        for (size_t i = 0; i < it->size(); ++i) {
          const json& oc = (*it)[i];
          const std::string* type = StringAt(oc, "type");
          if (!type)
            throw LoadFailure{ptr + "/components/" + std::to_string(i),
                              "a component needs a \"type\""};
          // Pairs the nth component of a type with the nth of that type in the base. With a base
          // of Light, Box, Light, two Lights in the entry go over the first and third; a third
          // Light finds no partner and is appended.
          int want = seen[*type]++, n = 0;
          json* match = nullptr;
          for (json& bc : base[k]) {
            const std::string* t = StringAt(bc, "type");
            if (t && *t == *type && n++ == want) {
              match = &bc;
              break;
            }
          }
          if (match) {
            // Replaces field by field and only at the top level: a list inside a component is
            // taken over whole, and fields the entry does not name keep the prefab's value.
            for (auto f = oc.begin(); f != oc.end(); ++f) (*match)[f.key()] = f.value();
          } else {
            base[k].push_back(oc);
          }
        }
      } else if (k == "children" && lists) {
        for (size_t i = 0; i < it->size(); ++i) {
          const json& och = (*it)[i];
          std::string at = ptr + "/children/" + std::to_string(i);
          if (!och.is_object()) throw LoadFailure{at, "expected an object"};
          const std::string* name = StringAt(och, "name");
          if (och.contains("name") && !name) throw LoadFailure{at + "/name", "expected a string"};
          json* match = nullptr;
          for (json& bch : base[k]) {
            const std::string* b = StringAt(bch, "name");
            if (b && name && *b == *name) match = &bch;
          }
          if (match)
            Merge(*match, och, at);
          else
            base[k].push_back(och);
        }
      } else {
        base[k] = *it;
      }
    }
  }

  Engine& engine_;
  SceneManager& sm_;
  std::vector<Fixup> fixups_;
  GameObject* current_ = nullptr;
  std::string currentPointer_;
  std::string pendingWhere_;
  std::vector<std::string> prefabs_;
};

// ---- SceneManager ----

SceneManager::SceneManager(Engine& e) : engine_(e) {
  active_ = std::make_unique<Scene>(e, "Untitled", -1);
  std::string build = e.options().assetsDir + "/scenes/build.json";
  if (std::filesystem::exists(build)) {
    LoadError err;
    auto doc = JsonDocument::Load(build, &err);
    if (doc && doc->root.is_array()) {
      for (auto& n : doc->root)
        if (n.is_string()) buildList_.push_back(n);
    } else {
      Log::Errorf("{}", doc ? build + ": expected a list of scene names" : err.ToString());
    }
  }
}

void SceneManager::SetBuildList(std::vector<std::string> names) {
  buildList_ = std::move(names);
}

// The position of the first match, or -1 for a scene outside the list, which is also what the
// starting scene carries.
int SceneManager::BuildIndexOf(const std::string& name) const {
  auto it = std::find(buildList_.begin(), buildList_.end(), name);
  return it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
}

void SceneManager::RegisterBuilder(const std::string& name, Builder b) {
  builders_[name] = std::move(b);
}

// A builder counts before a file, the order in which Switch chooses. PlainName comes first so that
// no odd name reaches the file system, and the error code keeps the query from throwing.
bool SceneManager::Has(const std::string& name) const {
  if (builders_.count(name)) return true;
  std::error_code ec;
  return PlainName(name) && std::filesystem::is_regular_file(ScenePath(name), ec);
}

std::string SceneManager::ScenePath(const std::string& name) const {
  return engine_.options().assetsDir + "/scenes/" + name + ".scene.json";
}
std::string SceneManager::PrefabPath(const std::string& name) const {
  return engine_.options().assetsDir + "/prefabs/" + name + ".json";
}

std::optional<std::string> SceneManager::Resolve(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    Log::Errorf("no scene with build index {} (the build list has {})", buildIndex,
                buildList_.size());
    return std::nullopt;
  }
  return buildList_[buildIndex];
}

// Only notes the wish, so the objects of the running scene are still there when this returns. A
// later request replaces an earlier one.
void SceneManager::LoadScene(const std::string& name) {
  pending_ = Pending{name, nullptr};
}
void SceneManager::LoadScene(int buildIndex) {
  if (auto n = Resolve(buildIndex)) LoadScene(*n);
}

std::shared_ptr<AsyncLoad> SceneManager::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncLoad>();
  if (pending_ && pending_->async) pending_->async->failed = true;
  pending_ = Pending{name, op};
  return op;
}
std::shared_ptr<AsyncLoad> SceneManager::LoadSceneAsync(int buildIndex) {
  if (auto n = Resolve(buildIndex)) return LoadSceneAsync(*n);
  auto op = std::make_shared<AsyncLoad>();
  // The caller still gets a handle, already finished, so code waiting for isDone does not wait
  // forever. A request made earlier stays pending.
  op->failed = op->isDone = true;
  return op;
}

// Switches before it returns, so pointers to objects of the old scene are dead after a success.
// Unlike ApplyPending it does not end the run on failure: it logs, reports and leaves the choice
// to the caller.
bool SceneManager::LoadNow(const std::string& name, LoadError* error) {
  LoadError err;
  bool ok = Switch(name, nullptr, &err);
  if (!ok) {
    lastError_ = err.ToString();
    Log::Errorf("scene '{}' not loaded: {}", name, lastError_);
    if (error) *error = err;
  }
  return ok;
}

// Carries out the latest request. An asynchronous load from a file takes two calls, one to read
// and parse and one to switch; every other request is done in one.
void SceneManager::ApplyPending() {
  if (!pending_) return;
  Pending& p = *pending_;
  // A scene with a builder has no file to read, and a name that is not plain goes straight on to
  // Switch, which words the error.
  if (p.async && p.stage == 0 && !builders_.count(p.name) && PlainName(p.name)) {
    // First frame: read and parse; the switch happens in the next frame.
    LoadError err;
    p.doc = JsonDocument::Load(ScenePath(p.name), &err);
    if (!p.doc) {
      p.async->failed = p.async->isDone = true;
      // `p` refers into pending_, so the name is copied before the reset.
      std::string name = p.name;
      pending_.reset();
      LoadFailed(name, err);
      return;
    }
    p.stage = 1;
    p.async->progress = 0.9f;
    return;
  }
  // Taken out and cleared before the switch, because Awake or OnDestroy code run by it may ask for
  // another scene; clearing afterwards would lose that request.
  Pending taken = std::move(*pending_);
  pending_.reset();
  LoadError err;
  // A document read in the earlier call is passed on, so the file is not read twice; null makes
  // Switch read it.
  bool ok = Switch(taken.name, taken.doc ? &*taken.doc : nullptr, &err);
  if (taken.async) {
    taken.async->failed = !ok;
    taken.async->progress = 1;
    taken.async->isDone = true;
  }
  if (!ok) LoadFailed(taken.name, err);
}

void SceneManager::LoadFailed(const std::string& name, const LoadError& err) {
  // The scene that asked to be left cannot go on as if nothing happened: end the run the way a
  // start scene that cannot be loaded ends it.
  lastError_ = err.ToString();
  Log::Errorf("scene '{}' not loaded: {}; the game cannot go on and ends (exit code {})", name,
              lastError_, kSceneLoadFailedExitCode);
  engine_.Quit(kSceneLoadFailedExitCode);
}

// Builds and links all objects of a document into `out`, still asleep and in no scene. It is all
// or nothing: on failure `out` is emptied, which deletes what was built, and `error` names the
// place. `prefab` is empty when the document was not loaded as a prefab by name.
bool SceneManager::BuildObjects(const JsonDocument& doc, bool sceneFile, const std::string& prefab,
                                GameObject* parent, std::vector<std::unique_ptr<GameObject>>& out,
                                LoadError* error) {
  SceneBuilder b(engine_, *this);
  // Follows the scene object being built, so that an exception without a path of its own can still
  // be given a line.
  std::string at;
  try {
    const json& r = doc.root;
    if (sceneFile) {
      if (!r.is_object() || !r.contains("objects") || !r["objects"].is_array())
        throw LoadFailure{"", "a scene is an object with a list \"objects\""};
      for (auto it = r.begin(); it != r.end(); ++it)
        if (it.key() != "objects" && it.key() != "name")
          throw LoadFailure{"/" + it.key(), "unknown scene field '" + it.key() + "'"};
      const json& objs = r["objects"];
      for (size_t i = 0; i < objs.size(); ++i) {
        at = "/objects/" + std::to_string(i);
        out.push_back(b.Build(objs[i], at, parent));
      }
    } else {
      // The root prefab was not loaded through ExpandPrefab, so its name is entered by hand;
      // otherwise it could include itself once before being noticed.
      if (!prefab.empty()) b.Enter(prefab);
      out.push_back(b.Build(r, "", parent));
    }
    std::vector<GameObject*> rp;
    for (auto& o : out) rp.push_back(o.get());
    b.ResolveAll(rp);
  } catch (const LoadFailure& f) {
    if (error) *error = {doc.file, doc.LineOf(f.pointer), f.pointer, f.message};
    out.clear();
    return false;
  } catch (const std::exception& e) {
    // A fault no check above foresaw (a component's own codec, memory): still the file's error.
    if (error) *error = {doc.file, doc.LineOf(at), at, std::string("cannot be read: ") + e.what()};
    out.clear();
    return false;
  }
  return true;
}

// Replaces the active scene by a builder's or a file's. `givenDoc` saves the read if the caller
// has parsed the file already. For a file the old scene is touched only after everything has been
// built; a builder starts with the old scene already gone.
bool SceneManager::Switch(const std::string& name, const JsonDocument* givenDoc, LoadError* error) {
  if (!PlainName(name)) {
    if (error) *error = {name, 0, "", "not a scene name (letters, digits, '_', '-', ' ' and '.')"};
    return false;
  }
  int index = BuildIndexOf(name);
  auto bit = builders_.find(name);
  if (bit != builders_.end()) {
    // Done as a step of its own: assigning the new scene directly would construct it first, while
    // the old objects were still alive.
    active_ = nullptr;  // old objects get OnDisable and OnDestroy
    active_ = std::make_unique<Scene>(engine_, name, index);
    bit->second(engine_);
    Log::Infof("scene '{}' loaded", name);
    return true;
  }
  std::optional<JsonDocument> own;
  if (!givenDoc) {
    own = JsonDocument::Load(ScenePath(name), error);
    if (!own) return false;
    givenDoc = &*own;
  }
  // Build the new objects before the old scene goes, so a broken file leaves the game as it was.
  auto fresh = std::make_unique<Scene>(engine_, name, index);
  std::vector<std::unique_ptr<GameObject>> roots;
  if (!BuildObjects(*givenDoc, /*sceneFile=*/true, "", nullptr, roots, error)) return false;
  // Assigning `fresh` directly would make it active before the old objects are destroyed. This way
  // their OnDisable and OnDestroy run while there is no active scene.
  active_ = nullptr;
  active_ = std::move(fresh);
  // All roots join the scene before any object wakes, so an Awake can find the others whatever
  // their order.
  for (auto& o : roots) active_->AddRoot(std::move(o));
  // Awake and OnEnable of every object of the load (Start comes with the next frame).
  std::vector<GameObject*> loaded;
  for (auto& o : active_->roots_) loaded.push_back(o.get());
  engine_.AwakeAndEnable(loaded);
  Log::Infof("scene '{}' loaded", name);
  return true;
}

// Adds to the active scene and leaves what is there. On failure nothing has been added.
bool SceneManager::Instantiate(const JsonDocument& doc, LoadError* error) {
  std::vector<std::unique_ptr<GameObject>> roots;
  const json& r = doc.root;
  // A scene document, else one object (a prefab file).
  bool scene = r.is_object() && r.contains("objects");
  if (!BuildObjects(doc, scene, "", nullptr, roots, error)) return false;
  std::vector<GameObject*> added;
  for (auto& o : roots) {
    added.push_back(o.get());
    active_->AddRoot(std::move(o));
  }
  engine_.AwakeAndEnable(added);
  return true;
}

// Makes one object from a prefab file under `parent`, or as a root when that is null, and returns
// it still owned by the scene or parent. On failure it logs and returns null.
GameObject* SceneManager::InstantiatePrefab(const std::string& name, GameObject* parent,
                                            LoadError* error) {
  // Holds the message for a name that is not plain; Load or BuildObjects overwrites it when the
  // fault is theirs.
  LoadError err{name, 0, "", "not a prefab name"};
  auto doc = PlainName(name) ? JsonDocument::Load(PrefabPath(name), &err) : std::nullopt;
  std::unique_ptr<GameObject> obj;
  std::vector<std::unique_ptr<GameObject>> built;
  // The parent is known during the build, so "../" references can reach it, but its child list
  // changes only after success.
  if (doc && BuildObjects(*doc, /*sceneFile=*/false, name, parent, built, &err))
    obj = std::move(built.front());
  if (!obj) {
    Log::Errorf("prefab '{}' not instantiated: {}", name, err.ToString());
    if (error) *error = err;
    return nullptr;
  }
  GameObject* p = obj.get();
  if (parent)
    parent->children_.push_back(std::move(obj));
  else
    active_->AddRoot(std::move(obj));
  // Under an inactive parent the object is not active in the hierarchy and is not woken here.
  if (p->activeInHierarchy()) engine_.AwakeAndEnable(*p);
  return p;
}

namespace {
// Copies refer inside the copied subtree by index, and outside it by the original handle.
class CloneResolver : public RefResolver {
 public:
  // Originals to their numbers; `copies` is indexed by the same numbers, so the two together lead
  // from an original to its copy.
  std::map<const GameObject*, int> index;
  std::vector<GameObject*> copies;
  std::vector<Ref<GameObject>> outside;
  std::vector<std::pair<json, std::function<void(GameObject*)>>> fixups;

  // Takes the place of the path-based references of scene files. With Car as 0 and its child Wheel
  // as 1, a field of Car pointing to Wheel is written as {"in": 1} and ends up at the new Wheel;
  // one pointing to a Road elsewhere becomes {"out": 0} and still leads to that Road.
  json Write(const GameObject* target) override {
    if (!target) return nullptr;
    auto it = index.find(target);
    if (it != index.end()) return json{{"in", it->second}};
    outside.emplace_back(const_cast<GameObject*>(target));
    return json{{"out", outside.size() - 1}};
  }
  void Resolve(const json& j, std::function<void(GameObject*)> assign) override {
    fixups.emplace_back(j, std::move(assign));
  }
  // Run once after all fields are copied. A target that is gone gives null and is not assigned.
  void Apply() {
    for (auto& [j, assign] : fixups) {
      GameObject* t =
          j.contains("in") ? copies[j["in"].get<int>()] : outside[j["out"].get<size_t>()].get();
      if (t) assign(t);
    }
  }
};

void Index(const GameObject& o, CloneResolver& r) {
  // The right side of an assignment is evaluated first since C++17, so the size is taken before
  // the entry exists: the top object gets 0 and its first child 1.
  r.index[&o] = static_cast<int>(r.index.size());
  for (auto& c : o.children()) Index(*c, r);
}
}  // namespace

// Copies an object with its whole subtree by writing each registered field to JSON and reading it
// into a new component. The copy hangs under `parent`, or is a root of the active scene when that
// is null.
GameObject* SceneManager::Clone(GameObject* original, GameObject* parent) {
  if (!original) return nullptr;
  CloneResolver r;
  Index(*original, r);
  // Sized in advance because the copies are stored by number.
  r.copies.resize(r.index.size());
  // Copy the hierarchy first, then the fields, so that references find their copies.
  std::vector<std::pair<const GameObject*, GameObject*>> pairs;
  std::function<std::unique_ptr<GameObject>(const GameObject&, GameObject*)> copy =
      [&](const GameObject& src, GameObject* par) {
        auto o = std::make_unique<GameObject>(&engine_, src.name);
        o->tag = src.tag;
        o->layer = src.layer;
        o->activeSelf_ = src.activeSelf();
        o->parent_ = par;
        // Local values are copied, so under another parent the copy may stand elsewhere in the
        // world.
        o->transform.SetLocalPosition(src.transform.localPosition());
        o->transform.SetLocalRotation(src.transform.localRotation());
        o->transform.SetLocalScale(src.transform.localScale());
        r.copies[r.index[&src]] = o.get();
        pairs.emplace_back(&src, o.get());
        for (auto& ch : src.children()) o->children_.push_back(copy(*ch, o.get()));
        return o;
      };
  auto root = copy(*original, parent);
  for (auto& [src, dst] : pairs) {
    for (auto& c : src->components()) {
      const ComponentType* t = c->type();
      if (!t) {
        Log::Warningf("'{}': {} is not registered and was not copied", src->Path(), c->typeName());
        continue;
      }
      auto nc = t->create();
      nc->owner_ = dst;
      nc->enabled_ = c->enabled();
      for (auto& f : t->fields) {
        engine_.Guard("copying " + t->name + "." + f.name,
                      [&] { f.read(nc.get(), f.write(c.get(), r), r); });
      }
      dst->components_.push_back(std::move(nc));
    }
  }
  // Comes before waking, so that Awake and OnEnable already see the copied references.
  r.Apply();
  GameObject* p = root.get();
  // Attached only now, with copying finished: an object cloned under itself does not meet its own
  // copy on the way.
  if (parent)
    parent->children_.push_back(std::move(root));
  else
    active_->AddRoot(std::move(root));
  if (p->activeInHierarchy()) engine_.AwakeAndEnable(*p);
  return p;
}

}  // namespace wh
