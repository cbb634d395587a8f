#include "save/saved_instance.h"

#include <fmt/format.h>

#include <functional>

#include "save/save_text.h"

namespace wh {

namespace {

void AddVec(pugi::xml_node el, const char* const names[3], const std::optional<Vec3>& v) {
  Vec3 p = v.value_or(Vec3{});
  const float f[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; ++i) el.append_attribute(names[i]) = save_text::Float(f[i]).c_str();
}

constexpr const char* kPos[3] = {"x", "y", "z"};
constexpr const char* kRot[3] = {"rx", "ry", "rz"};

}  // namespace

bool IsKnownKind(ObjectType kind) {
  int k = static_cast<int>(kind);
  return k >= 0 && k <= 5;
}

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
  if (!IsKnownKind(kind)) return {};
  pugi::xml_node el = root.append_child("instance");
  el.append_attribute("id") = save_text::Int(id).c_str();
  switch (kind) {
    case ObjectType::item:
      AddVec(el, kPos, position);
      AddVec(el, kRot, euler);
      break;
    case ObjectType::door:
      el.append_attribute("locked") = save_text::Bool(locked.value_or(false));
      el.append_attribute("state") = save_text::Int(state.value_or(0)).c_str();
      el.append_attribute("locks") = save_text::Int(locks.value_or(0)).c_str();
      break;
    case ObjectType::switchable:
      break;
    case ObjectType::puzzle:
      el.append_attribute("puzzleID") = save_text::Int(puzzleID.value_or(0)).c_str();
      AddVec(el, kPos, position);
      break;
    case ObjectType::locks:
      el.append_attribute("lockState") = save_text::Bool(lockState.value_or(false));
      AddVec(el, kPos, position);
      AddVec(el, kRot, euler);
      break;
    case ObjectType::triggerEvent:
      el.append_attribute("state") = save_text::Bool(triggerState.value_or(false));
      break;
  }
  return el;
}

std::string SavedInstance::Text() const {
  pugi::xml_document doc;
  Write(doc);
  return save_text::Document(doc);
}

SavedInstance SavedInstance::Read(const pugi::xml_node& el, int id, ObjectType kind,
                                  const std::function<int(const pugi::xml_node&)>& lineOf,
                                  std::vector<SaveProblem>& problems) {
  SavedInstance s;
  s.id = id;
  s.kind = kind;
  auto problem = [&](const char* attr, const char* form) {
    pugi::xml_attribute a = el.attribute(attr);
    problems.push_back({lineOf(el), a ? fmt::format("instance {}: \"{}\" is not {}: \"{}\"", id,
                                                    attr, form, a.value())
                                      : fmt::format("instance {}: no \"{}\"", id, attr)});
  };
  auto getFloat = [&](const char* attr) {
    auto v = save_text::ParseFloat(el.attribute(attr).value());
    if (!v) problem(attr, "a number");
    return v;
  };
  auto getVec = [&](const char* const names[3]) -> std::optional<Vec3> {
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

ObjectType SavedInstance::GuessKind(const pugi::xml_node& el) {
  if (el.attribute("puzzleID")) return ObjectType::puzzle;
  if (el.attribute("lockState")) return ObjectType::locks;
  if (el.attribute("locked") || el.attribute("locks")) return ObjectType::door;
  if (el.attribute("x") || el.attribute("rx")) return ObjectType::item;
  if (el.attribute("state")) return ObjectType::triggerEvent;
  return ObjectType::switchable;
}

}  // namespace wh
