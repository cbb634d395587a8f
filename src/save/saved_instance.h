#pragma once
// One "instance" element of the save file as values: what a saved object of each kind writes, and
// what the reader could make of an element. A value that is absent was not readable (or is not
// part of the kind).
#include <functional>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "save/object_save_id.h"

namespace wh {

struct SaveProblem {
  int line = 0;  // 0: not tied to a line
  std::string what;
};

struct SavedInstance {
  int id = 0;
  ObjectType kind = ObjectType::door;
  std::optional<Vec3> position;      // item, puzzle, locks
  std::optional<Vec3> euler;         // item, locks: degrees
  std::optional<bool> locked;        // door
  std::optional<int> state;          // door: 0 closed, 1 open from side 0, 2 open from side 1
  std::optional<int> locks;          // door
  std::optional<int> puzzleID;       // puzzle
  std::optional<bool> lockState;     // locks
  std::optional<bool> triggerState;  // triggerEvent

  // Appends the element of this kind to `root` (nothing for a kind out of range) and returns it.
  // Absent values of the kind are written as zero or false.
  pugi::xml_node Write(pugi::xml_node root) const;
  // The element alone as the file has it, for the log.
  std::string Text() const;
  // The values of `kind` from `element`; each one that is missing or not readable is left absent
  // and named in `problems` with the element's line (`lineOf` maps a node to its line).
  static SavedInstance Read(const pugi::xml_node& element, int id, ObjectType kind,
                            const std::function<int(const pugi::xml_node&)>& lineOf,
                            std::vector<SaveProblem>& problems);
  // The kind an element's attributes point to, for reading a file without its scene.
  static ObjectType GuessKind(const pugi::xml_node& element);
};

bool IsKnownKind(ObjectType kind);
const char* KindName(ObjectType kind);

}  // namespace wh
