/*
 * Loads a save file and reports on it in two ways: one entry point prints the values found, the
 * other rebuilds the document from them. Both open the file and run the same reading pass; what
 * differs is the callback that picks an element's kind, from its attributes alone or from the
 * objects of a named scene. The pass gathers problems instead of stopping at the first, so the
 * output covers whatever could be read. Problems are printed last, and a single one makes the
 * result 1.
 */
#include "save/save_tool.h"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <set>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "save/object_save_id.h"
#include "save/save_file.h"
#include "save/save_text.h"
#include "save/saved_instance.h"

namespace wh {

namespace {

// Entries keep the file's order, which SavePrint relies on when it writes them back. An entry
// stays in the list even when some of its values were unreadable.
struct Reading {
  struct Entry {
    int line;
    SavedInstance values;
  };
  std::optional<int> days;
  std::vector<Entry> entries;
  std::vector<SaveProblem> problems;
};

// What the game takes from the file: the days, and the first element of each id. `kindOf` gives
// the kind for an id, or none to drop the element.
Reading ReadAsTheGame(
    const SaveFile& file,
    const std::function<std::optional<ObjectType>(int, const pugi::xml_node&)>& kindOf) {
  Reading r;
  pugi::xml_node root = file.root();
  auto lineOf = [&](const pugi::xml_node& n) { return file.LineOf(n); };
  pugi::xml_node lifes = root.child("lifes");
  if (!lifes) {
    r.problems.push_back({lineOf(root), "no \"lifes\""});
  } else {
    r.days = save_text::ParseInt(lifes.text().get());
    // "0" and "-3" parse as integers but are no count of days, so the parsed value has to be
    // cleared too; otherwise callers would take it for a good one.
    if (!r.days || *r.days < 1) {
      r.problems.push_back({lineOf(lifes), fmt::format("\"lifes\" is not a count of days: \"{}\"",
                                                       lifes.text().get())});
      r.days.reset();
    }
  }
  // Line of the first element seen for each id, used to refuse later ones and to name the winner.
  std::map<int, int> firstLine;
  for (pugi::xml_node el : root.children()) {
    int line = lineOf(el);
    if (std::string_view(el.name()) == "lifes") continue;
    if (std::string_view(el.name()) != "instance") {
      r.problems.push_back({line, fmt::format("\"{}\" is not read", el.name())});
      continue;
    }
    pugi::xml_attribute idAttr = el.attribute("id");
    std::optional<int> id = save_text::ParseInt(idAttr.value());
    if (!id) {
      r.problems.push_back(
          {line, idAttr ? fmt::format("instance id is not a whole number: \"{}\"", idAttr.value())
                        : std::string("instance without \"id\"")});
      continue;
    }
    auto [it, fresh] = firstLine.emplace(*id, line);
    if (!fresh) {
      r.problems.push_back(
          {line,
           fmt::format("instance {} is ignored: the one on line {} comes first", *id, it->second)});
      continue;
    }
    std::optional<ObjectType> kind = kindOf(*id, el);
    if (!kind) {
      r.problems.push_back(
          {line, fmt::format("instance {} is ignored: no saved object of the scene has it", *id)});
      continue;
    }
    r.entries.push_back({line, SavedInstance::Read(el, *id, *kind, lineOf, r.problems)});
  }
  return r;
}

// False means the reason has already been written to `err`. front() needs an entry, so an
// Unreadable status must come with at least one problem recorded.
bool Open(const std::string& path, SaveFile& file, std::ostream& err) {
  SaveFile::Read(path, file);
  if (file.status == SaveFile::Status::Missing) {
    err << "no save file at " << path << "\n";
    return false;
  }
  if (file.status == SaveFile::Status::Unreadable) {
    err << file.Describe(file.problems.front()) << "\n";
    return false;
  }
  return true;
}

// Whether the value behind attribute `name` of `s` could be read.
bool Readable(const SavedInstance& s, std::string_view name) {
  // A vector is kept whole or not at all: one bad "y" makes "x" and "z" show as "?" as well.
  if (name == "x" || name == "y" || name == "z") return s.position.has_value();
  if (name == "rx" || name == "ry" || name == "rz") return s.euler.has_value();
  if (name == "locked") return s.locked.has_value();
  // Two kinds share this attribute name: a number for a door, true or false for a triggerEvent.
  if (name == "state")
    return s.kind == ObjectType::door ? s.state.has_value() : s.triggerState.has_value();
  if (name == "locks") return s.locks.has_value();
  if (name == "puzzleID") return s.puzzleID.has_value();
  if (name == "lockState") return s.lockState.has_value();
  return true;
}

// " name=value" for each value, "?" for one that could not be read.
std::string Attributes(const SavedInstance& s) {
  // Writing into a scratch document reuses the attribute order of the save file. Write puts 0 or
  // false for absent values, so Readable is needed to tell a real 0 from a missing one.
  pugi::xml_document doc;
  pugi::xml_node el = s.Write(doc);
  std::string out;
  for (pugi::xml_attribute a : el.attributes())
    if (std::string_view(a.name()) != "id")
      out += fmt::format(" {}={}", a.name(), Readable(s, a.name()) ? a.value() : "?");
  return out;
}

}  // namespace

// GuessKind answers for any element, so none is dropped here for its kind. A door with state="5"
// is listed with state=?, its problem goes to `err`, and the result is 1.
int SaveCheck(const std::string& path, std::ostream& out, std::ostream& err) {
  SaveFile file;
  if (!Open(path, file, err)) return 1;
  Reading r = ReadAsTheGame(file, [](int, const pugi::xml_node& el) {
    return std::optional<ObjectType>(SavedInstance::GuessKind(el));
  });
  out << "days: " << (r.days ? std::to_string(*r.days) : std::string("unreadable")) << "\n";
  for (const auto& e : r.entries)
    out << fmt::format("instance {} ({}){}\n", e.values.id, KindName(e.values.kind),
                       Attributes(e.values));
  for (const SaveProblem& p : r.problems) err << file.Describe(p) << "\n";
  return r.problems.empty() ? 0 : 1;
}

int SavePrint(const std::string& path, const std::string& scene, std::ostream& out,
              std::ostream& err) {
  SaveFile file;
  if (!Open(path, file, err)) return 1;
  std::map<int, ObjectType> sceneKinds;
  if (!scene.empty()) {
    Log::SetStderr(false);
    // The engine lives just for this block. The map holds plain ids and kinds, so nothing in it
    // refers to the scene after the engine is gone.
    Engine engine;
    LoadError loadErr;
    auto doc = JsonDocument::Load(engine.scenes().ScenePath(scene), &loadErr);
    if (!doc || !engine.scenes().Instantiate(*doc, &loadErr)) {
      err << "scene " << scene << ": " << loadErr.ToString() << "\n";
      return 1;
    }
    // Inactive objects too: they register once they are first shown.
    engine.ForEachObject([&](GameObject& o) {
      // When two components carry the same id, the first one visited decides the kind.
      for (ObjectSaveID* id : o.GetComponents<ObjectSaveID>())
        sceneKinds.emplace(id->objectID, id->objectType);
    });
  }
  Reading r =
      ReadAsTheGame(file, [&](int id, const pugi::xml_node& el) -> std::optional<ObjectType> {
        // The test is on the scene's name, not on an empty map: a named scene without saved
        // objects must drop every id instead of falling back to guessing.
        if (scene.empty()) return SavedInstance::GuessKind(el);
        auto it = sceneKinds.find(id);
        if (it == sceneKinds.end()) return std::nullopt;
        return it->second;
      });
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("gen");
  // Unreadable values come out as 0 or false, so the document is complete even with problems; the
  // return value tells the two cases apart.
  for (const auto& e : r.entries) e.values.Write(root);
  // The day count goes after the instances, and this order is part of getting the same bytes back.
  // Days that could not be read are written as 0.
  root.append_child("lifes").text().set(save_text::Int(r.days.value_or(0)).c_str());
  out << save_text::Document(doc);
  for (const SaveProblem& p : r.problems) err << file.Describe(p) << "\n";
  return r.problems.empty() ? 0 : 1;
}

}  // namespace wh
