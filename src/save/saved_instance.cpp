/*
 * Converts one "instance" element to typed values and back. A single function lists each kind's
 * attributes in written order, and both the XML element and the log text are built from that list,
 * so they agree. Reading has its own switch over the kinds, so a new attribute must be added on
 * both sides. A value that fails to parse is left absent with a problem recorded, and a later
 * write turns it into zero or false.
 */
#include "save/saved_instance.h"

#include <fmt/format.h>

#include <functional>

#include "save/save_text.h"

namespace wh {

namespace {

using Attrs = std::vector<std::pair<const char*, std::string>>;

// The list keeps the name pointers without copying the text, so `names` must hold three strings
// that outlive it, as literals do. An absent vector still yields three attributes.
void AddVec(Attrs& out, const char* const names[3], const std::optional<Vec3>& v) {
  Vec3 p = v.value_or(Vec3{});
  const float f[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; ++i) out.emplace_back(names[i], save_text::Float(f[i]));
}

// Shared by the writing and reading switches, so names and component order cannot differ between
// them.
constexpr const char* kPos[3] = {"x", "y", "z"};
constexpr const char* kRot[3] = {"rx", "ry", "rz"};

// The element's attributes in written order; none for a kind out of range.
Attrs AttributesOf(const SavedInstance& s) {
  Attrs a;
  if (!IsKnownKind(s.kind)) return a;
  // Each known kind gets at least its id, so an empty list means a kind out of range. Write relies
  // on that.
  a.emplace_back("id", save_text::Int(s.id));
  switch (s.kind) {
    case ObjectType::item:
      AddVec(a, kPos, s.position);
      AddVec(a, kRot, s.euler);
      break;
    case ObjectType::door:
      a.emplace_back("locked", save_text::Bool(s.locked.value_or(false)));
      a.emplace_back("state", save_text::Int(s.state.value_or(0)));
      a.emplace_back("locks", save_text::Int(s.locks.value_or(0)));
      break;
    case ObjectType::switchable:
      break;
    case ObjectType::puzzle:
      a.emplace_back("puzzleID", save_text::Int(s.puzzleID.value_or(0)));
      AddVec(a, kPos, s.position);
      break;
    case ObjectType::locks:
      a.emplace_back("lockState", save_text::Bool(s.lockState.value_or(false)));
      AddVec(a, kPos, s.position);
      AddVec(a, kRot, s.euler);
      break;
    case ObjectType::triggerEvent:
      a.emplace_back("state", save_text::Bool(s.triggerState.value_or(false)));
      break;
  }
  return a;
}

}  // namespace

// The bounds must follow the enum: a kind numbered 6 would be written as nothing until the upper
// one is raised.
bool IsKnownKind(ObjectType kind) {
  int k = static_cast<int>(kind);
  return k >= 0 && k <= 5;
}

// With no default case, compilers can warn about a kind that is added but not named here. Values
// outside the enum fall through to "unknown".
const char* KindName(ObjectType kind) {
  switch (kind) {
    case ObjectType::item:
      return "item";
    case ObjectType::door:
      return "door";
    case ObjectType::switchable:
      return "switchable";
    case ObjectType::puzzle:
      return "puzzle";
    case ObjectType::locks:
      return "locks";
    case ObjectType::triggerEvent:
      return "triggerEvent";
  }
  return "unknown";
}

pugi::xml_node SavedInstance::Write(pugi::xml_node root) const {
  Attrs attrs = AttributesOf(*this);
  // The null node returned here can still be walked: it has no attributes, so a caller looping
  // over them does nothing.
  if (attrs.empty()) return {};
  pugi::xml_node el = root.append_child("instance");
  // pugixml copies names and values into the document, so the local list may go away afterwards.
  for (const auto& [name, value] : attrs) el.append_attribute(name) = value.c_str();
  return el;
}

std::string SavedInstance::Text() const {
  // The values are numbers and words: nothing in them needs escaping.
  std::string out = "<instance";
  // A switchable shows its id alone; a kind out of range gives an element without attributes,
  // where Write appends nothing.
  for (const auto& [name, value] : AttributesOf(*this))
    out += fmt::format(" {}=\"{}\"", name, value);
  return out + " />";
}

// The caller has already settled `id` and `kind`, and they are not checked against the element.
// The kind decides which attributes are looked at; others are passed over without a problem.
SavedInstance SavedInstance::Read(const pugi::xml_node& el, int id, ObjectType kind,
                                  const std::function<int(const pugi::xml_node&)>& lineOf,
                                  std::vector<SaveProblem>& problems) {
  SavedInstance s;
  s.id = id;
  s.kind = kind;
  // Tells a missing attribute from a malformed one. For id 7, x="abc" gives: instance 7: "x" is
  // not a number: "abc". Without the attribute it gives: instance 7: no "x".
  auto problem = [&](const char* attr, const char* form) {
    pugi::xml_attribute a = el.attribute(attr);
    problems.push_back({lineOf(el), a ? fmt::format("instance {}: \"{}\" is not {}: \"{}\"", id,
                                                    attr, form, a.value())
                                      : fmt::format("instance {}: no \"{}\"", id, attr)});
  };
  auto getFloat = [&](const char* attr) {
    // pugixml gives empty text for a missing attribute, which does not parse, so both failures
    // take the same path to `problem`.
    auto v = save_text::ParseFloat(el.attribute(attr).value());
    if (!v) problem(attr, "a number");
    return v;
  };
  auto getVec = [&](const char* const names[3]) -> std::optional<Vec3> {
    // All three are read before the test, so each bad component gets its own problem; stopping at
    // the first would hide the rest.
    auto x = getFloat(names[0]), y = getFloat(names[1]), z = getFloat(names[2]);
    if (!x || !y || !z) return std::nullopt;
    return Vec3{*x, *y, *z};
  };
  auto getInt = [&](const char* attr) {
    auto v = save_text::ParseInt(el.attribute(attr).value());
    if (!v) problem(attr, "a whole number");
    return v;
  };
  auto getBool = [&](const char* attr) {
    auto v = save_text::ParseBool(el.attribute(attr).value());
    if (!v) problem(attr, "true or false");
    return v;
  };
  switch (kind) {
    case ObjectType::item:
      s.position = getVec(kPos);
      s.euler = getVec(kRot);
      break;
    case ObjectType::door:
      s.locked = getBool("locked");
      s.state = getInt("state");
      // A whole number can still be no door state. "5" parses, is reported, and is cleared so that
      // it does not pass for a readable value.
      if (s.state && (*s.state < 0 || *s.state > 2)) {
        problems.push_back(
            {lineOf(el), fmt::format("instance {}: door state {} is not 0, 1 or 2", id, *s.state)});
        s.state.reset();
      }
      s.locks = getInt("locks");
      break;
    case ObjectType::switchable:
      break;
    case ObjectType::puzzle:
      s.puzzleID = getInt("puzzleID");
      s.position = getVec(kPos);
      break;
    case ObjectType::locks:
      s.lockState = getBool("lockState");
      s.position = getVec(kPos);
      s.euler = getVec(kRot);
      break;
    case ObjectType::triggerEvent:
      s.triggerState = getBool("state");
      break;
  }
  return s;
}

// The order matters because kinds share attributes. Puzzles and locks also carry "x", so their own
// attributes are tested before the item's: puzzleID="3" with x="1" is a puzzle.
ObjectType SavedInstance::GuessKind(const pugi::xml_node& el) {
  if (el.attribute("puzzleID")) return ObjectType::puzzle;
  if (el.attribute("lockState")) return ObjectType::locks;
  // Either attribute is enough, so a door that lost one is still recognised. This has to precede
  // the "state" test, since doors carry that too.
  if (el.attribute("locked") || el.attribute("locks")) return ObjectType::door;
  if (el.attribute("x") || el.attribute("rx")) return ObjectType::item;
  if (el.attribute("state")) return ObjectType::triggerEvent;
  return ObjectType::switchable;
}

}  // namespace wh
