/*
 * Turns a house plan in JSON into the text of a scene file. BuildHouse loads the plan with the
 * spine, the furniture kinds and the inventory prefab, lets Builder make the list of scene
 * objects, and prints them in a fixed layout; HouseCommand writes that text to disk or compares it
 * with the scene already there. Builder's steps share member tables that earlier steps fill and
 * later ones read, so their order in Build() matters. A mistake found in the plan is thrown as a
 * PlanError from wherever it is noticed and becomes one error message with a line number.
 */
#include "app/house_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/scene.h"

namespace wh {
namespace {

using json = nlohmann::json;

// A plan mistake: where (a JSON pointer into the plan) and what.
struct PlanError {
  std::string where, what;
};

// Returns a reference into `o`, which must outlive it. `ptr` is the path of `o` itself: the key is
// appended here for the error, so callers must not add it.
const json& At(const json& o, const char* key, const std::string& ptr) {
  if (!o.is_object() || !o.contains(key)) throw PlanError{ptr + "/" + key, "missing"};
  return o[key];
}
double Num(const json& o, const char* key, const std::string& ptr) {
  const json& v = At(o, key, ptr);
  if (!v.is_number()) throw PlanError{ptr + "/" + key, "expected a number"};
  return v.get<double>();
}
// The default covers an absent key only. A key that is there with the wrong type, null included,
// still throws, so a typing mistake in the plan is not silently replaced.
double NumOr(const json& o, const char* key, double dflt, const std::string& ptr) {
  return o.is_object() && o.contains(key) ? Num(o, key, ptr) : dflt;
}
std::string Str(const json& o, const char* key, const std::string& ptr) {
  const json& v = At(o, key, ptr);
  if (!v.is_string()) throw PlanError{ptr + "/" + key, "expected a string"};
  return v.get<std::string>();
}
std::string StrOr(const json& o, const char* key, const std::string& dflt, const std::string& ptr) {
  return o.is_object() && o.contains(key) ? Str(o, key, ptr) : dflt;
}
// The length must be exactly `n`: callers index the result without checking it again.
std::vector<double> Nums(const json& o, const char* key, size_t n, const std::string& ptr) {
  const json& v = At(o, key, ptr);
  if (!v.is_array() || v.size() != n)
    throw PlanError{ptr + "/" + key, fmt::format("expected {} numbers", n)};
  std::vector<double> out;
  for (const json& x : v) {
    if (!x.is_number()) throw PlanError{ptr + "/" + key, "expected numbers"};
    out.push_back(x.get<double>());
  }
  return out;
}
// An absent list counts as an empty one. The empty array is static because a reference is returned
// and must stay valid after the call.
const json& List(const json& o, const char* key, const std::string& ptr) {
  static const json empty = json::array();
  if (!o.contains(key)) return empty;
  if (!o[key].is_array()) throw PlanError{ptr + "/" + key, "expected a list"};
  return o[key];
}

// Numbers in the scene are kept to the centimetre's tenth, so that the file reads well and the
// build is the same on every machine.
double R(double v) {
  // Keeps three decimals: 0.12345 becomes 0.123. A value such as -0.0002 rounds to -0, which
  // compares equal to 0 and is therefore replaced by a plain 0 in the next line.
  double r = std::round(v * 1000.0) / 1000.0;
  return r == 0 ? 0 : r;  // no "-0"
}
json V3(double x, double y, double z) {
  return json::array({R(x), R(y), R(z)});
}

// A box leaves `mesh` out of the component; any other mesh is named.
json Renderer(const json& material, const char* mesh = "box") {
  json r = {{"type", "MeshRenderer"}, {"material", material}};
  if (std::string(mesh) != "box") r["mesh"] = mesh;
  return r;
}
// Empty or unset parts are left out instead of written: no `texture` for an empty name, no
// `tiling` when `tu` is not positive. `tv` is not tested by itself.
json Material(const std::string& texture, const json& color, double tu, double tv) {
  json m = json::object();
  if (!texture.empty()) m["texture"] = texture;
  m["color"] = color;
  if (tu > 0) m["tiling"] = json::array({R(tu), R(tv)});
  return m;
}
// A box from `lo` to `hi` (world), with a collider when `solid`.
json Box(const std::string& name, double x0, double y0, double z0, double x1, double y1, double z1,
         const json& material, bool solid, bool visible = true) {
  // The position is the centre and the scale the full extent: x from 2 to 5 gives position 3.5 and
  // scale 3. Corners must therefore come in as low, then high, or the scale turns negative.
  json o = {{"name", name},
            {"position", V3((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2)},
            {"scale", V3(x1 - x0, y1 - y0, z1 - z0)}};
  json comps = json::array();
  if (solid) comps.push_back({{"type", "BoxCollider"}});
  if (visible) comps.push_back(Renderer(material));
  o["components"] = comps;
  return o;
}

struct Rect {
  double x0, z0, x1, z1;
};
// `floor` is the storey number, so the room stands at height floor * H_. `r` is the whole room in
// world x and z; `floors` and `ceilings` are the parts of it that really get a slab or a panel,
// which is how a stairwell is left open.
struct Room {
  std::string name;
  int floor = 0;
  Rect r;
  json wall, floorMat, ceilingMat;
  std::string wallTexture, floorTexture;
  std::string floorMaterial;  // what the footsteps sound like; empty: bare boards
  bool walls = true;
  std::vector<Rect> floors, ceilings;
};
// A wall line: walls at z = c running along x (axis 0) or at x = c running along z (axis 1).
struct Line {
  int floor, axis;
  double c;
  // Serves as the key order of the wall maps. Coordinates closer than 1e-6 count as the same line,
  // so two rooms whose shared edge differs by a rounding error still meet on one key. Different
  // walls must lie much further apart than that for the order to stay consistent.
  bool operator<(const Line& o) const {
    if (floor != o.floor) return floor < o.floor;
    if (axis != o.axis) return axis < o.axis;
    return c < o.c - 1e-6;
  }
};
// A stretch along a wall line in world coordinates, with a < b.
struct Span {
  double a, b;
};

// Cuts are applied one after another, each to what the former ones left, so they may overlap and
// come in any order. Example: {0, 10} with the cuts {3, 4} and {9, 12} first becomes {0, 3} and
// {4, 10}, then {0, 3} and {4, 9}.
std::vector<Span> Subtract(std::vector<Span> from, const std::vector<Span>& cuts) {
  for (const Span& c : cuts) {
    std::vector<Span> out;
    for (const Span& s : from) {
      // A cut that merely touches the span leaves it whole. The tolerance here and below keeps
      // slivers thinner than 1e-6 from becoming wall pieces.
      if (c.b <= s.a + 1e-6 || c.a >= s.b - 1e-6) {
        out.push_back(s);
        continue;
      }
      if (c.a > s.a + 1e-6) out.push_back({s.a, c.a});
      if (c.b < s.b - 1e-6) out.push_back({c.b, s.b});
    }
    from = out;
  }
  return from;
}

Rect ReadRect(const json& v, const std::string& ptr) {
  if (!v.is_array() || v.size() != 4) throw PlanError{ptr, "expected [x0, z0, x1, z1]"};
  for (const json& x : v)
    if (!x.is_number()) throw PlanError{ptr, "expected [x0, z0, x1, z1]"};
  Rect r{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
  // Strict, so a rect without width or depth is refused as well; later code divides up and centres
  // rects on the assumption that they have an area.
  if (!(r.x1 > r.x0 && r.z1 > r.z0))
    throw PlanError{ptr, "the far corner must lie beyond the near one"};
  return r;
}

// Writes the scene with one object per line group: name first, components one per line.
void WriteValue(std::ostringstream& out, const json& v) {
  out << v.dump();
}
// Prints the name, the keys of kFirst in that order, the remaining keys, then components and
// children. `house check` compares the text byte for byte, so any change to spacing or order here
// makes a committed scene differ until it is built again.
void WriteObject(std::ostringstream& out, const json& o, int indent) {
  std::string pad(indent, ' ');
  out << pad << "{ \"name\": " << json(o.value("name", "")).dump();
  static const char* kFirst[] = {"tag",      "layer",    "active", "prefab",
                                 "position", "rotation", "scale"};
  for (const char* k : kFirst)
    if (o.contains(k)) out << ", \"" << k << "\": " << o[k].dump();
  // The other keys follow in the sorted order in which json keeps them, which makes the output
  // independent of the order they were set in. Keys printed above or below must be skipped here,
  // or they would appear twice.
  for (auto it = o.begin(); it != o.end(); ++it) {
    const std::string& k = it.key();
    if (k == "name" || k == "components" || k == "children" ||
        std::find_if(std::begin(kFirst), std::end(kFirst), [&](const char* f) { return k == f; }) !=
            std::end(kFirst))
      continue;
    out << ", \"" << k << "\": " << it->dump();
  }
  // An empty list is not written at all, so a Box that is neither solid nor visible ends up
  // without a components key.
  if (o.contains("components") && !o["components"].empty()) {
    out << ",\n" << pad << "  \"components\": [";
    bool first = true;
    for (const json& c : o["components"]) {
      out << (first ? "\n" : ",\n") << pad << "    ";
      WriteValue(out, c);
      first = false;
    }
    out << " ]";
  }
  if (o.contains("children") && !o["children"].empty()) {
    out << ",\n" << pad << "  \"children\": [\n";
    bool first = true;
    for (const json& c : o["children"]) {
      if (!first) out << ",\n";
      // Children sit four columns deeper, two past the line that opens their list.
      WriteObject(out, c, indent + 4);
      first = false;
    }
    out << " ]";
  }
  out << " }";
}

class Builder {
 public:
  // The four documents are held by reference and must outlive the Builder; openings also keep
  // pointers into the plan.
  Builder(const json& plan, const json& spine, const json& furniture, const json& slotPrefab)
      : plan_(plan), spine_(spine), furniture_(furniture), slotPrefab_(slotPrefab) {}

  // Call once per Builder: the steps append to the member tables and never clear them. Every step
  // returns or appends scene objects, and the first mistake leaves by exception, so no half-made
  // list is returned.
  json Build() {
    H_ = NumOr(plan_, "storeyHeight", 3, "");
    T_ = NumOr(plan_, "wallThickness", 0.2, "");
    doorH_ = NumOr(plan_, "doorHeight", 2.3, "");
    ReadRooms();
    ReadItems();
    json objects = json::array();
    for (const json& o : spine_) objects.push_back(o);
    objects.push_back(Lights());
    // Also collects the openings, so it must run before Doors(), which walks the list made here.
    objects.push_back(Building());
    objects.push_back(Doors());
    objects.push_back(Stairs());
    objects.push_back(Furniture());
    objects.push_back(HidePlaces());
    objects.push_back(ItemObjects());
    // After Doors(): a lock may only name a door whose name has been recorded there.
    objects.push_back(Locks());
    // Stores the paths of the way points, which EnemyObject() below puts into her route.
    objects.push_back(WayPoints());
    for (const json& o : List(plan_, "objects", "")) objects.push_back(o);
    Spawns(objects);
    objects.push_back(Database());
    objects.push_back(EnemyObject());
    // Last, because it searches the list for the player and the HUD and keeps pointers into it,
    // which a later push_back could invalidate.
    PatchSpine(objects);
    return objects;
  }

 private:
  // The reference points into rooms_, which no longer grows once ReadRooms() is done.
  const Room& RoomNamed(const std::string& name, const std::string& ptr) {
    for (const Room& r : rooms_)
      if (r.name == name) return r;
    throw PlanError{ptr, "no room named '" + name + "'"};
  }

  void ReadRooms() {
    const json& rooms = List(plan_, "rooms", "");
    // value() returns a copy here; binding it to a const reference keeps that copy alive until the
    // function ends, so `l` below may refer into it.
    const json& looks = plan_.value("looks", json::object());
    for (size_t i = 0; i < rooms.size(); ++i) {
      std::string ptr = "/rooms/" + std::to_string(i);
      const json& j = rooms[i];
      Room r;
      r.name = Str(j, "name", ptr);
      r.floor = static_cast<int>(Num(j, "floor", ptr));
      r.r = ReadRect(At(j, "rect", ptr), ptr + "/rect");
      // A room without a look uses "plain", which has to be defined in the plan's `looks` like any
      // other.
      std::string look = StrOr(j, "look", "plain", ptr);
      if (!looks.contains(look)) throw PlanError{ptr + "/look", "no look named '" + look + "'"};
      const json& l = looks[look];
      r.wall = l.value("wall", json::array({0.7, 0.68, 0.62}));
      r.floorMat = l.value("floor", json::array({0.5, 0.4, 0.32}));
      r.ceilingMat = l.value("ceiling", json::array({0.6, 0.6, 0.57}));
      r.wallTexture = l.value("wallTexture", std::string("plaster"));
      r.floorTexture = l.value("floorTexture", std::string("wood"));
      r.floorMaterial = StrOr(l, "floorMaterial", "", "/looks/" + look);
      // Reads a list with three forms: without the key the whole room rect is covered, `false`
      // covers nothing, and a list covers just the rects given. `true` is refused, since it is
      // neither false nor a list.
      auto rects = [&](const char* key, std::vector<Rect>& out) {
        if (!j.contains(key)) {
          out.push_back(r.r);
          return;
        }
        const json& v = j[key];
        if (v.is_boolean() && !v.get<bool>()) return;
        if (!v.is_array()) throw PlanError{ptr + "/" + key, "expected false or a list of rects"};
        for (size_t k = 0; k < v.size(); ++k)
          out.push_back(ReadRect(v[k], ptr + "/" + key + "/" + std::to_string(k)));
      };
      r.walls = j.value("walls", true);
      rects("floorRects", r.floors);
      rects("ceilingRects", r.ceilings);
      // Names must be unique because openings and lamps refer to rooms by name and RoomNamed()
      // returns the first match.
      for (const Room& o : rooms_)
        if (o.name == r.name) throw PlanError{ptr + "/name", "two rooms named '" + r.name + "'"};
      rooms_.push_back(r);
    }
    if (rooms_.empty()) throw PlanError{"/rooms", "a house needs rooms"};
  }

  // Items first: doors and locks name the item that opens them.
  void ReadItems() {
    const json& items = List(plan_, "items", "");
    // Collectables are numbered from 0 without gaps, since PatchSpine() uses the id as the slot
    // index; other items count from 20. Items A, B (not collectable) and C get 0, 20 and 1. The
    // two ranges stay apart as long as there are at most 20 collectables. Reordering the plan's
    // items changes their ids.
    int collectables = 0, plain = 20;
    for (size_t i = 0; i < items.size(); ++i) {
      std::string ptr = "/items/" + std::to_string(i);
      std::string name = Str(items[i], "name", ptr);
      bool coll = items[i].value("collectable", true);
      if (itemIds_.count(name)) throw PlanError{ptr + "/name", "two items named '" + name + "'"};
      itemIds_[name] = coll ? collectables++ : plain++;
    }
  }
  // An absent or null key gives -1, while a name that no item has is an error. ReadItems() must
  // have run before.
  int ItemId(const json& j, const char* key, const std::string& ptr) {
    if (!j.contains(key) || j[key].is_null()) return -1;  // an empty hand
    std::string name = Str(j, key, ptr);
    auto it = itemIds_.find(name);
    if (it == itemIds_.end()) throw PlanError{ptr + "/" + key, "no item named '" + name + "'"};
    return it->second;
  }

  json Lights() {
    json lights = {{"name", "Lights"}, {"children", json::array()}};
    json amb = plan_.value("ambient", json::object());
    lights["children"].push_back(
        {{"name", "Ambient"},
         {"components", json::array({{{"type", "Light"},
                                      {"lightType", "ambient"},
                                      {"color", amb.value("color", json::array({0.5, 0.55, 0.8}))},
                                      {"intensity", amb.value("intensity", 0.06)}}})}});
    const json& lamps = List(plan_, "lamps", "");
    for (size_t i = 0; i < lamps.size(); ++i) {
      std::string ptr = "/lamps/" + std::to_string(i);
      const json& l = lamps[i];
      const Room& room = RoomNamed(Str(l, "room", ptr), ptr + "/room");
      // Hanging height, 0.25 below the top of the storey: on storey 1 with H_ = 3 that is 3 + 3 -
      // 0.25 = 5.75.
      double top = room.floor * H_ + H_ - 0.25;
      double x = NumOr(l, "x", (room.r.x0 + room.r.x1) / 2, ptr);
      double z = NumOr(l, "z", (room.r.z0 + room.r.z1) / 2, ptr);
      // A `y` in the plan is measured from the room's own floor: y = 1 on storey 1 becomes 4. The
      // default takes the storey's height off `top` and has it added again, which gives `top`.
      double y = NumOr(l, "y", top - room.floor * H_, ptr) + room.floor * H_;
      json color = l.value("color", json::array({1.0, 0.75, 0.48}));
      double glow = l.value("glow", 0.5);
      json bulbColor = json::array();
      // The visible bulb is dimmed by `glow` apart from the light's own colour: with the defaults,
      // 1.0, 0.75, 0.48 becomes 0.5, 0.375, 0.24.
      for (const json& c : color) bulbColor.push_back(R(c.get<double>() * glow));
      std::string kind = l.value("kind", std::string("bulb"));
      // The number is the lamp's place in the whole list, not within its room, which keeps names
      // distinct; the first lamp goes without one.
      json lamp = {{"name", "Lamp" + room.name + (i ? std::to_string(i) : "")},
                   {"position", V3(x, y, z)},
                   {"components", json::array({{{"type", "Light"},
                                                {"lightType", "point"},
                                                {"color", color},
                                                {"intensity", l.value("intensity", 0.45)},
                                                {"range", l.value("range", 5.0)}}})}};
      // A bad bulb wavers and now and then nearly dies (0 steady .. 1).
      if (l.contains("flicker")) {
        double flicker = Num(l, "flicker", ptr);
        if (flicker < 0 || flicker > 1) throw PlanError{ptr + "/flicker", "expected 0 to 1"};
        lamp["components"][0]["flicker"] = flicker;
      }
      json kids = json::array();
      if (kind == "bulb") {
        kids.push_back(
            {{"name", "Bulb"},
             {"scale", V3(0.12, 0.12, 0.12)},
             {"components", json::array({Renderer({{"color", json::array({0.2, 0.18, 0.15})},
                                                   {"emission", bulbColor}},
                                                  "sphere")})}});
        // The cord runs from the top of the bulb, 0.06 above its centre, to the top of the storey:
        // 0.19 for a lamp at the default height. The minimum keeps the length positive when a lamp
        // is set very high. Position and scale below both use half the length, which fits a
        // cylinder mesh two units high.
        double cord = std::max(0.05, top + 0.25 - y - 0.06);
        kids.push_back(
            {{"name", "Cord"},
             {"position", V3(0, cord / 2 + 0.06, 0)},
             {"scale", V3(0.01, cord / 2, 0.01)},
             {"components",
              json::array({Renderer({{"color", json::array({0.05, 0.05, 0.05})}}, "cylinder")})}});
      } else {  // a candle or a small lamp standing on furniture
        kids.push_back(
            {{"name", "Flame"},
             {"scale", V3(0.04, 0.07, 0.04)},
             {"components", json::array({Renderer(
                                {{"color", json::array({0.9, 0.8, 0.5})}, {"emission", bulbColor}},
                                "sphere")})}});
      }
      lamp["children"] = kids;
      lights["children"].push_back(lamp);
    }
    return lights;
  }

  // Openings cut into the walls, by line: filled while the doors are read.
  void CollectOpenings() {
    const json& ops = List(plan_, "openings", "");
    for (size_t i = 0; i < ops.size(); ++i) {
      std::string ptr = "/openings/" + std::to_string(i);
      const json& o = ops[i];
      const json& between = At(o, "rooms", ptr);
      if (!between.is_array() || between.size() != 2 || !between[0].is_string() ||
          !between[1].is_string())
        throw PlanError{ptr + "/rooms", "expected two room names"};
      // The first room named decides the storey and, for "outside", whose side is meant, so there
      // it must be the real room and "outside" the second.
      const Room& a = RoomNamed(between[0], ptr + "/rooms/0");
      std::string bName = between[1];
      Opening op;
      op.index = i;
      op.width = NumOr(o, "width", NumOr(plan_, "doorWidth", 1.2, ""), ptr);
      // The lower end of the opening along its wall, in world coordinates: at = 2 with width 1.2
      // opens 2 to 3.2.
      op.at = Num(o, "at", ptr);
      op.full = o.value("full", false);
      op.floor = a.floor;
      if (bName == "outside") {
        // An outer wall of room a: the side named.
        std::string side = Str(o, "side", ptr);
        if (side == "south")
          op.line = {a.floor, 0, a.r.z0};
        else if (side == "north")
          op.line = {a.floor, 0, a.r.z1};
        else if (side == "west")
          op.line = {a.floor, 1, a.r.x0};
        else if (side == "east")
          op.line = {a.floor, 1, a.r.x1};
        else
          throw PlanError{ptr + "/side", "expected south, north, west or east"};
      } else {
        const Room& b = RoomNamed(bName, ptr + "/rooms/1");
        if (a.floor != b.floor)
          throw PlanError{ptr + "/rooms", "rooms on different floors share no wall"};
        // Finds the wall by comparing opposite edges. If a ends at x1 = 4 and b begins at x0 = 4,
        // the wall is the line x = 4 running along z (axis 1). The edges are tried in the order
        // north, south, east, west of a, and the first match wins.
        auto near = [](double p, double q) { return std::fabs(p - q) < 1e-6; };
        if (near(a.r.z1, b.r.z0))
          op.line = {a.floor, 0, a.r.z1};
        else if (near(a.r.z0, b.r.z1))
          op.line = {a.floor, 0, a.r.z0};
        else if (near(a.r.x1, b.r.x0))
          op.line = {a.floor, 1, a.r.x1};
        else if (near(a.r.x0, b.r.x1))
          op.line = {a.floor, 1, a.r.x0};
        else
          throw PlanError{ptr + "/rooms", "'" + a.name + "' and '" + bName + "' share no wall"};
      }
      // Filed by wall line and not by room, so the cut applies whichever of the two rooms ends up
      // building the shared wall.
      openings_[op.line].push_back({op.at, op.at + op.width});
      // Points into the plan, which is not changed during the build, so the address stays good for
      // Openings() and Doors().
      op.src = &o;
      op.ptr = ptr;
      opList_.push_back(op);
    }
  }

  json Building() {
    CollectOpenings();
    json b = {{"name", "Building"}};
    json nav = plan_.value("navMesh", json::object());
    json settings = {{"type", "NavMeshSettings"}, {"agentRadius", 0.3}, {"agentHeight", 1.8}};
    // Every key of the plan's navMesh replaces a default of the same name or is added, `type`
    // included.
    for (auto it = nav.begin(); it != nav.end(); ++it) settings[it.key()] = it.value();
    b["components"] = json::array({settings});
    json kids = json::array();
    // Stretches of each line that some room has already taken. The first room in the plan's order
    // builds a shared wall and gives it its texture and colour.
    std::map<Line, std::vector<Span>> done;
    for (const Room& r : rooms_) {
      double y0 = r.floor * H_;
      json room = {{"name", r.name}};
      json parts = json::array();
      int n = 0;
      for (const Rect& f : r.floors) {
        // The texture repeats once per 1.5 units, so a floor 6 wide gets a tiling of 4.
        json mat = Material(r.floorTexture, r.floorMat, (f.x1 - f.x0) / 1.5, (f.z1 - f.z0) / 1.5);
        // The slab lies below the storey's height, 0.2 thick, so people walk at exactly y0.
        parts.push_back(Box(n ? "Floor" + std::to_string(n) : "Floor", f.x0, y0 - 0.2, f.z0, f.x1,
                            y0, f.z1, mat, true));
        if (!r.floorMaterial.empty())
          parts.back()["components"].push_back(
              {{"type", "FloorSurface"}, {"material", r.floorMaterial}});
        ++n;
      }
      n = 0;
      for (const Rect& c : r.ceilings) {
        json mat = Material("plaster", r.ceilingMat, (c.x1 - c.x0) / 2, (c.z1 - c.z0) / 2);
        // The slab of the storey above reaches down to y0 + H_ - 0.2; the panel hangs 0.02 under
        // it so that the two faces do not coincide. It is a plane turned over about x.
        double y = y0 + H_ - 0.22;
        parts.push_back({{"name", n ? "Ceiling" + std::to_string(n) : "Ceiling"},
                         {"position", V3((c.x0 + c.x1) / 2, y, (c.z0 + c.z1) / 2)},
                         {"rotation", V3(180, 0, 0)},
                         {"scale", V3(c.x1 - c.x0, 1, c.z1 - c.z0)},
                         {"components", json::array({Renderer(mat, "plane")})}});
        ++n;
      }
      // Four sides; a stretch another room already walled is left out, openings are cut.
      struct Side {
        const char* name;
        Line line;
        Span span;
      } sides[] = {{"WallS", {r.floor, 0, r.r.z0}, {r.r.x0, r.r.x1}},
                   {"WallN", {r.floor, 0, r.r.z1}, {r.r.x0, r.r.x1}},
                   {"WallW", {r.floor, 1, r.r.x0}, {r.r.z0, r.r.z1}},
                   {"WallE", {r.floor, 1, r.r.x1}, {r.r.z0, r.r.z1}}};
      for (const Side& s : sides) {
        // Leaves before anything is marked as taken, so a neighbour with walls still builds the
        // side it shares with this room.
        if (!r.walls) break;
        // First drop what other rooms have walled, then cut the openings. With a side of 0 to 6
        // and a neighbour's 0 to 4 already taken, 4 to 6 is left.
        std::vector<Span> free = Subtract({s.span}, done[s.line]);
        // The whole side is marked, doorways included; otherwise the next room would see an
        // opening as an unwalled stretch.
        done[s.line].push_back(s.span);
        std::vector<Span> pieces = Subtract(free, openings_[s.line]);
        int k = 0;
        for (Span p : pieces) {
          // Close the corners: a piece that ends at the room's corner reaches over it.
          double a = p.a - (std::fabs(p.a - s.span.a) < 1e-6 ? T_ / 2 : 0);
          double e = p.b + (std::fabs(p.b - s.span.b) < 1e-6 ? T_ / 2 : 0);
          json mat = Material(r.wallTexture, r.wall, (e - a) / 1.5, H_ / 1.5);
          std::string name = std::string(s.name) + (k ? std::to_string(k) : "");
          if (s.line.axis == 0)
            parts.push_back(
                Box(name, a, y0, s.line.c - T_ / 2, e, y0 + H_, s.line.c + T_ / 2, mat, true));
          else
            parts.push_back(
                Box(name, s.line.c - T_ / 2, y0, a, s.line.c + T_ / 2, y0 + H_, e, mat, true));
          ++k;
        }
      }
      room["children"] = parts;
      // The renderer draws a walled room only while the camera is in it or sees it through an
      // opening (the openings are below).
      if (r.walls)
        room["components"] = json::array(
            {{{"type", "RenderRoom"},
              {"center", V3((r.r.x0 + r.r.x1) / 2, y0 + (H_ - 0.2) / 2, (r.r.z0 + r.r.z1) / 2)},
              {"size", V3(r.r.x1 - r.r.x0, H_ + 0.2, r.r.z1 - r.r.z0)}}});
      kids.push_back(room);
    }
    kids.push_back(Openings());
    // Lintels over the openings that are not full height, and the frames round doors.
    json lintels = {{"name", "Lintels"}, {"children", json::array()}};
    for (const Opening& op : opList_) {
      // A full opening reaches up to the ceiling and leaves nothing above it to fill.
      if (op.full) continue;
      double y0 = op.floor * H_;
      // The lintel's colour is that of the first room listed on the same storey, whichever rooms
      // the opening joins.
      const Room* owner = nullptr;
      for (const Room& r : rooms_)
        if (r.floor == op.floor) owner = owner ? owner : &r;
      json mat = Material("plaster", owner ? owner->wall : json::array({0.7, 0.68, 0.62}),
                          op.width / 1.5, 0.5);
      std::string name = "Lintel" + std::to_string(op.index);
      double a = op.at, e = op.at + op.width, c = op.line.c;
      if (op.line.axis == 0)
        lintels["children"].push_back(
            Box(name, a, y0 + doorH_, c - T_ / 2, e, y0 + H_, c + T_ / 2, mat, true));
      else
        lintels["children"].push_back(
            Box(name, c - T_ / 2, y0 + doorH_, a, c + T_ / 2, y0 + H_, e, mat, true));
    }
    kids.push_back(lintels);
    // Plain solid blocks: railings, the fill under stairs, beams.
    json blocks = {{"name", "Blocks"}, {"children", json::array()}};
    const json& bl = List(plan_, "blocks", "");
    for (size_t i = 0; i < bl.size(); ++i) {
      std::string ptr = "/blocks/" + std::to_string(i);
      // Two opposite corners in world coordinates, with `min` the lower one on each axis, as Box()
      // expects.
      auto lo = Nums(bl[i], "min", 3, ptr), hi = Nums(bl[i], "max", 3, ptr);
      json mat = Material(StrOr(bl[i], "texture", "wood", ptr),
                          bl[i].value("color", json::array({0.4, 0.3, 0.22})), 1, 1);
      blocks["children"].push_back(Box(Str(bl[i], "name", ptr), lo[0], lo[1], lo[2], hi[0], hi[1],
                                       hi[2], mat, bl[i].value("solid", true),
                                       bl[i].value("visible", true)));
    }
    kids.push_back(blocks);
    b["children"] = kids;
    return b;
  }

  // The openings the renderer sees rooms through: each opening in a wall (shut while its door's
  // leaf is), and the holes in floors and ceilings the stairs pass through.
  json Openings() {
    json list = json::array();
    auto add = [&](std::string name, double x0, double y0, double z0, double x1, double y1,
                   double z1, const std::string& leaf) {
      json c = {{"type", "RenderPortal"},
                {"center", V3((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2)},
                {"size", V3(x1 - x0, y1 - y0, z1 - z0)}};
      // The path of the door leaf is written only where there is a door; an opening without one
      // has no `leaf` key.
      if (!leaf.empty()) c["leaf"] = leaf;
      list.push_back({{"name", std::move(name)}, {"components", json::array({c})}});
    };
    for (const Opening& op : opList_) {
      // With H_ = 3 a full opening ends at 2.75, just under the ceiling panel at 2.78; any other
      // ends at the lintel.
      double y0 = op.floor * H_, y1 = y0 + (op.full ? H_ - 0.25 : doorH_);
      // The box is 0.05 deeper than the wall on both sides, so it reaches into the two rooms it
      // connects.
      double c = op.line.c, d = T_ / 2 + 0.05;
      std::string leaf;
      // Must match the hierarchy built by Doors(): the frame with the door's name, then "Door",
      // then "Leaf".
      if (op.src->contains("door"))
        leaf = "Doors/" + (*op.src)["door"].value("name", std::string()) + "/Door/Leaf";
      std::string name = "Opening" + std::to_string(op.index);
      if (op.line.axis == 0)
        add(name, op.at, y0, c - d, op.at + op.width, y1, c + d, leaf);
      else
        add(name, c - d, y0, op.at, c + d, y1, op.at + op.width, leaf);
    }
    // A hole is the part of a room's rect its ceiling (or floor) rects leave open, as a box.
    auto hole = [](const Rect& r, const std::vector<Rect>& cover, Rect* out) {
      // Samples the middle of each cell of a 0.05 grid and grows a box round the cells no rect
      // covers. A room of 4 by 4 whose cover stops at x = 3 gives a hole from 3 to 4 over the full
      // depth. Separate gaps end up in one common box, so a room can report a single hole per
      // surface.
      bool any = false;
      constexpr double kStep = 0.05;
      for (double x = r.x0 + kStep / 2; x < r.x1; x += kStep)
        for (double z = r.z0 + kStep / 2; z < r.z1; z += kStep) {
          bool covered = false;
          for (const Rect& c : cover)
            covered = covered || (x > c.x0 && x < c.x1 && z > c.z0 && z < c.z1);
          if (covered) continue;
          *out = any ? Rect{std::min(out->x0, x - kStep / 2), std::min(out->z0, z - kStep / 2),
                            std::max(out->x1, x + kStep / 2), std::max(out->z1, z + kStep / 2)}
                     : Rect{x - kStep / 2, z - kStep / 2, x + kStep / 2, z + kStep / 2};
          any = true;
        }
      return any;
    };
    for (const Room& r : rooms_) {
      // Rooms without walls get no RenderRoom in Building(), so they get no holes either.
      if (!r.walls) continue;
      double y0 = r.floor * H_;
      // Shared by both scans: the first open cell overwrites it, so nothing is carried over from
      // the ceiling to the floor. For a stairwell, the room below and the room above yield boxes
      // of the same height, 2.7 to 3.1 for storeys 0 and 1 with H_ = 3.
      Rect h{};
      // Inset a little so that a hole does not touch the rooms beside it.
      if (hole(r.r, r.ceilings, &h))
        add(r.name + "Ceiling", h.x0 + 0.05, y0 + H_ - 0.3, h.z0 + 0.05, h.x1 - 0.05, y0 + H_ + 0.1,
            h.z1 - 0.05, "");
      if (hole(r.r, r.floors, &h))
        add(r.name + "Floor", h.x0 + 0.05, y0 - 0.3, h.z0 + 0.05, h.x1 - 0.05, y0 + 0.1,
            h.z1 - 0.05, "");
    }
    return {{"name", "Openings"}, {"children", list}};
  }

  json Doors() {
    json doors = {{"name", "Doors"}, {"children", json::array()}};
    for (const Opening& op : opList_) {
      const json& o = *op.src;
      // An opening without a door stays a plain passage.
      if (!o.contains("door")) continue;
      const json& d = o["door"];
      std::string ptr = op.ptr + "/door";
      std::string name = Str(d, "name", ptr);
      // Recorded for Locks(), which refuses a lock on an unknown door.
      doorNames_.push_back(name);
      double y0 = op.floor * H_;
      double w = op.width;
      // The frame carries the turn into the wall; the door under it turns on its clips.
      json frame = {{"name", name}};
      // The door is modelled hinged at its origin with the leaf along +z. That already fits a wall
      // running along z; in a wall along x the frame is turned by 90 degrees, which takes +z to
      // +x. In both cases the hinge is at the lower end of the opening.
      if (op.line.axis == 1) {
        frame["position"] = V3(op.line.c, y0, op.at);
      } else {
        frame["position"] = V3(op.at, y0, op.line.c);
        frame["rotation"] = V3(0, 90, 0);
      }
      frame["components"] = json::array({{{"type", "NavMeshModifier"}}});
      // The door's path in the scene, used by its own component and by both sides; Locks() builds
      // the same path from the name.
      std::string self = "Doors/" + name + "/Door";
      json door = {{"name", "Door"}};
      json comps = json::array();
      comps.push_back({{"type", "Animation"},
                       {"clips", json::array({"DoorOpenA", "DoorOpenB", "DoorCloseA", "DoorCloseB",
                                              "DoorRattle"})}});
      json dc = {{"type", "Door"},
                 {"animationDoor", self},
                 {"openNameA", "DoorOpenA"},
                 {"openNameB", "DoorOpenB"},
                 {"closeNameA", "DoorCloseA"},
                 {"closeNameB", "DoorCloseB"},
                 {"tryOpenName", "DoorRattle"},
                 {"openSound", "door_open"},
                 {"closeSound", "door_close"},
                 {"tryOpenSound", "door_rattle"},
                 {"unlockSound", "unlock"}};
      // Without a key ItemId() returns -1, which stands for an empty hand. It must not be passed
      // on as the key's id, or an empty hand would match, hence the separate value below.
      int key = ItemId(d, "key", ptr);
      dc["locked"] = key >= 0;
      dc["keyID"] = key >= 0 ? key : -2;  // -2: no item is this door's key
      // Counted from the plan, as the lock objects are made later. Each lock naming this door adds
      // one, and Locks() makes exactly one object for each of them.
      int locks = 0;
      for (const json& l : List(plan_, "locks", ""))
        if (l.value("door", std::string()) == name) ++locks;
      dc["locksCount"] = locks;
      comps.push_back(dc);
      comps.push_back({{"type", "ObjectSaveID"},
                       {"objectID", static_cast<int>(Num(d, "saveId", ptr))},
                       {"objectType", 1}});
      door["components"] = comps;
      json leafColor = d.value("color", json::array({0.42, 0.3, 0.22}));
      std::string label = StrOr(d, "label", "Door", ptr);
      bool library = d.value("library", false);
      // Makes one of two thin colliders, set 0.07 to either side of the leaf, so that each face of
      // the door is an interactive object with its own side id: 0 at negative x, 1 at positive x.
      auto side = [&](const char* sname, int id, double x) {
        json dsc = {{"type", "DoorSiders"}, {"doorSideID", id}, {"genDoor", self}};
        if (library) dsc["isLibraryRoom"] = true;
        return json{{"name", sname},
                    {"tag", "Interactive"},
                    {"layer", 8},
                    {"position", V3(x, 1.15, w / 2)},
                    {"components",
                     json::array({{{"type", "BoxCollider"}, {"size", V3(0.06, 2.3, w - 0.1)}},
                                  dsc,
                                  {{"type", "InteractiveObjectName"}, {"objectName", label}}})}};
      };
      // Everything is placed from the hinge at z = 0. With w = 1.2 the leaf is 1.1 wide and
      // centred at 0.6, leaving 0.05 free at each end, and the handles sit at z = 1.0, on the side
      // away from the hinge. The leaf's height of 2.3 is fixed here and equals the default
      // doorHeight, so change the two together.
      door["children"] = json::array(
          {{{"name", "Leaf"},
            {"position", V3(0, 1.15, w / 2)},
            {"scale", V3(0.06, 2.3, w - 0.1)},
            {"components", json::array({Renderer(Material("wood", leafColor, 1, 2))})}},
           {{"name", "Panel"},
            {"position", V3(0, 1.55, w / 2)},
            {"scale", V3(0.08, 0.7, w - 0.4)},
            {"components",
             json::array({Renderer(Material("wood", json::array({0.3, 0.21, 0.15}), 1, 1))})}},
           {{"name", "HandleA"},
            {"position", V3(-0.06, 1.05, w - 0.2)},
            {"scale", V3(0.06, 0.06, 0.06)},
            {"components",
             json::array({Renderer({{"color", json::array({0.7, 0.62, 0.4})}}, "sphere")})}},
           {{"name", "HandleB"},
            {"position", V3(0.06, 1.05, w - 0.2)},
            {"scale", V3(0.06, 0.06, 0.06)},
            {"components",
             json::array({Renderer({{"color", json::array({0.7, 0.62, 0.4})}}, "sphere")})}},
           side("SideA", 0, -0.07),
           side("SideB", 1, 0.07)});
      frame["children"] = json::array({door});
      doors["children"].push_back(frame);
    }
    return doors;
  }

  // Stairs rise along +z from (z0, y0) to (z1, y1): an unseen ramp is walked on (the player's
  // capsule and the navigation mesh both climb a slope more smoothly than steps), the steps are
  // what is seen, and solid blocks under the ramp keep anyone from walking beneath it.
  json Stairs() {
    json all = {{"name", "Stairs"}, {"children", json::array()}};
    const json& st = List(plan_, "stairs", "");
    for (size_t i = 0; i < st.size(); ++i) {
      std::string ptr = "/stairs/" + std::to_string(i);
      auto xs = Nums(st[i], "x", 2, ptr), zs = Nums(st[i], "z", 2, ptr),
           ys = Nums(st[i], "y", 2, ptr);
      int steps = static_cast<int>(NumOr(st[i], "steps", 12, ptr));
      double dz = zs[1] - zs[0], dy = ys[1] - ys[0];
      double len = std::sqrt(dz * dz + dy * dy);
      // Negative, so that the far end of the ramp tilts up as z grows. A rise of 3 over a run of 4
      // gives a length of 5 and an angle of about -36.87 degrees.
      double angle = -std::atan2(dy, dz) * 180.0 / M_PI;
      json s = {{"name", Str(st[i], "name", ptr)}};
      json kids = json::array();
      // The ramp's top face runs through the front edges of the steps.
      double th = 0.1;
      // The box is positioned by its centre, so it is moved half its thickness along the slope's
      // normal to bring its top face onto the line. For a rise of 3 over 4 that is 0.05 * 4 / 5 =
      // 0.04 down and 0.05 * 3 / 5 = 0.03 forward.
      double cy = (ys[0] + ys[1]) / 2 - th / 2 * dz / len;
      double cz = (zs[0] + zs[1]) / 2 + th / 2 * dy / len;
      kids.push_back({{"name", "Ramp"},
                      {"position", V3((xs[0] + xs[1]) / 2, cy, cz)},
                      {"rotation", V3(angle, 0, 0)},
                      {"scale", V3(xs[1] - xs[0], th, len)},
                      {"components", json::array({{{"type", "BoxCollider"}}})}});
      json wood = Material("wood", st[i].value("color", json::array({0.4, 0.28, 0.2})), 1, 0.3);
      // Steps and fill both stand on the lower end, also for stairs given from top to bottom.
      double bottom = std::min(ys[0], ys[1]);
      for (int k = 0; k < steps; ++k) {
        double za = zs[0] + dz * k / steps, zb = zs[0] + dz * (k + 1) / steps;
        // With 12 steps rising by 3, step 0 has its tread at 0.25 while the ramp starts at 0
        // there. Falling stairs swap k and k + 1, since their higher edge comes first.
        double yTop = ys[0] + dy * (dy > 0 ? k + 1 : k) / steps;  // the step's tread
        double yLow = ys[0] + dy * (dy > 0 ? k : k + 1) / steps;  // the ramp's lower edge over it
        // Seen but not solid: a collider on the steps would stick out above the ramp that is
        // walked on.
        kids.push_back(
            Box("Step" + std::to_string(k), xs[0], bottom, za, xs[1], yTop, zb, wood, false));
        // Solid but unseen, and 0.02 short of the ramp so as not to poke through it. The lowest
        // step has no height under the ramp and gets no block.
        if (yLow - bottom > 0.05)
          kids.push_back(Box("Under" + std::to_string(k), xs[0], bottom, za, xs[1], yLow - 0.02, zb,
                             wood, true, false));
      }
      s["children"] = kids;
      all["children"].push_back(s);
    }
    return all;
  }

  // Furniture kinds are scene objects in furniture.json; a placement names one and puts it.
  json Place(const json& p, const std::string& ptr, const char* group) {
    std::string kind = Str(p, "kind", ptr);
    if (!furniture_.contains(kind))
      throw PlanError{ptr + "/kind", "no furniture kind '" + kind + "'"};
    // A copy, so the changes for this placement do not reach the next one of the same kind.
    json o = furniture_[kind];
    o["name"] = StrOr(p, "name", kind, ptr);
    auto pos = Nums(p, "pos", 3, ptr);
    o["position"] = V3(pos[0], pos[1], pos[2]);
    double yaw = NumOr(p, "yaw", 0, ptr);
    // A yaw of 0 writes nothing, so a rotation that belongs to the furniture kind is kept; any
    // other yaw replaces it.
    if (yaw != 0) o["rotation"] = V3(0, yaw, 0);
    if (p.contains("components")) {
      // Added after the kind's own components; push_back also starts the list when the kind has
      // none.
      for (const json& c : p["components"]) o["components"].push_back(c);
    }
    (void)group;
    return o;
  }

  json Furniture() {
    json f = {{"name", "Furniture"}, {"children", json::array()}};
    const json& list = List(plan_, "furniture", "");
    for (size_t i = 0; i < list.size(); ++i)
      f["children"].push_back(Place(list[i], "/furniture/" + std::to_string(i), "Furniture"));
    return f;
  }

  json HidePlaces() {
    json f = {{"name", "HidePlaces"}, {"children", json::array()}};
    const json& list = List(plan_, "hidePlaces", "");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string ptr = "/hidePlaces/" + std::to_string(i);
      json o = Place(list[i], ptr, "HidePlaces");
      // The tutorial's hiding place reports its entry to the tutorial.
      if (list[i].value("tutorial", false))
        for (json& c : o["components"])
          if (c.value("type", "") == "HidePlace") c["isTutorial"] = true;
      f["children"].push_back(o);
    }
    return f;
  }

  json ItemObject(const json& it, const std::string& ptr, bool loose) {
    std::string name = Str(it, "name", ptr);
    int id = itemIds_.at(name);
    bool coll = it.value("collectable", true);
    json o = {{"name", name}, {"tag", "Interactive"}};
    // A loose item must say where it lies. An item inside a lock may leave `pos` out, and if given
    // it is relative to the lock.
    if (loose) {
      auto pos = Nums(it, "pos", 3, ptr);
      o["position"] = V3(pos[0], pos[1], pos[2]);
    } else if (it.contains("pos")) {
      auto pos = Nums(it, "pos", 3, ptr);
      o["position"] = V3(pos[0], pos[1], pos[2]);
    }
    if (it.contains("yaw")) o["rotation"] = V3(0, Num(it, "yaw", ptr), 0);
    auto size =
        it.contains("size") ? Nums(it, "size", 3, ptr) : std::vector<double>{0.25, 0.12, 0.25};
    json comps = json::array();
    comps.push_back({{"type", "BoxCollider"}, {"size", V3(size[0], size[1], size[2])}});
    comps.push_back({{"type", "Rigidbody"}, {"isKinematic", true}});
    comps.push_back({{"type", "OutlineHighlight"}, {"enabled", false}});
    comps.push_back(
        {{"type", "InteractiveObjectName"}, {"objectName", StrOr(it, "label", name, ptr)}});
    comps.push_back({{"type", "Item"},
                     {"itemID", id},
                     {"itemName", name},
                     {"pickupSound", "pickup"},
                     {"adInInventory", coll}});
    comps.push_back({{"type", "EnemyCall"}});
    if (it.contains("saveId"))
      comps.push_back({{"type", "ObjectSaveID"},
                       {"objectID", static_cast<int>(Num(it, "saveId", ptr))},
                       {"objectType", 0}});
    // The plan's extra components go last, after the standard ones.
    for (const json& c : List(it, "components", ptr)) comps.push_back(c);
    o["components"] = comps;
    if (it.contains("model")) o["children"] = it["model"];
    return o;
  }

  json ItemObjects() {
    json f = {{"name", "Items"}, {"children", json::array()}};
    const json& items = List(plan_, "items", "");
    for (size_t i = 0; i < items.size(); ++i) {
      std::string ptr = "/items/" + std::to_string(i);
      // Locks() adds such an item through the lock's own `holds`. The two entries must agree:
      // `heldBy` alone takes the item out of this list without putting it anywhere else, and
      // `holds` alone would make it twice.
      if (items[i].value("heldBy", std::string()).size()) continue;  // a lock's child
      f["children"].push_back(ItemObject(items[i], ptr, true));
    }
    return f;
  }

  json Locks() {
    json f = {{"name", "Locks"}, {"children", json::array()}};
    const json& locks = List(plan_, "locks", "");
    for (size_t i = 0; i < locks.size(); ++i) {
      std::string ptr = "/locks/" + std::to_string(i);
      const json& l = locks[i];
      std::string name = Str(l, "name", ptr);
      auto pos = Nums(l, "pos", 3, ptr);
      // Without `need` the lock gets -1, so it asks for an empty hand.
      json lc = {{"type", "Lock"},
                 {"needItem", ItemId(l, "need", ptr)},
                 {"removeAfterOpen", l.value("remove", false)},
                 {"unlockSound", "unlock"}};
      if (l.contains("door")) {
        std::string d = Str(l, "door", ptr);
        if (std::find(doorNames_.begin(), doorNames_.end(), d) == doorNames_.end())
          throw PlanError{ptr + "/door", "no door named '" + d + "'"};
        lc["door"] = "Doors/" + d + "/Door";
      }
      if (l.contains("itemAnim")) {
        lc["playItemAnim"] = true;
        lc["itemAnimation"] = Str(l, "itemAnim", ptr);
      }
      auto size =
          l.contains("size") ? Nums(l, "size", 3, ptr) : std::vector<double>{0.25, 0.3, 0.15};
      json box = {{"type", "BoxCollider"}, {"size", V3(size[0], size[1], size[2])}};
      // The origin of a body is at its underside, so the collider is raised by half its height:
      // 0.15 for the default height of 0.3.
      if (l.value("deadBody", false)) box["center"] = V3(0, size[1] / 2, 0);  // on the floor
      json comps = json::array(
          {box,
           {{"type", "Rigidbody"}, {"isKinematic", true}},
           {{"type", "InteractiveObjectName"}, {"objectName", StrOr(l, "label", name, ptr)}}});
      json lockObj = {{"name", name}, {"tag", "Interactive"}};
      if (l.value("deadBody", false)) {
        // The body's parent sways (its tween); closed and open forms, then what it holds.
        lc["isDeadBody"] = true;
        json kids = json::array(
            {{{"name", "Closed"}, {"children", At(l, "closedModel", ptr)}},
             {{"name", "Open"}, {"active", false}, {"children", At(l, "openModel", ptr)}}});
        // Set before `lc` is added to the components below, because push_back stores a copy and
        // later changes to `lc` would be lost.
        if (l.contains("holds")) {
          lc["haveKey"] = true;
          std::string held = Str(l, "holds", ptr);
          bool found = false;
          const json& items = List(plan_, "items", "");
          for (size_t k = 0; k < items.size(); ++k)
            if (items[k].value("name", "") == held) {
              // Not loose: the item becomes a child of the lock, after the closed and the open
              // form.
              kids.push_back(ItemObject(items[k], "/items/" + std::to_string(k), false));
              found = true;
            }
          if (!found) throw PlanError{ptr + "/holds", "no item named '" + held + "'"};
        }
        comps.push_back(lc);
        if (l.contains("saveId"))
          comps.push_back({{"type", "ObjectSaveID"},
                           {"objectID", static_cast<int>(Num(l, "saveId", ptr))},
                           {"objectType", 4}});
        lockObj["components"] = comps;
        lockObj["children"] = kids;
        // The position, the yaw and the sway all belong to this outer object, so the lock inside
        // keeps a local position of zero. The name with "Body" added is part of the path
        // ItemPath() returns.
        json body = {{"name", name + "Body"},
                     {"position", V3(pos[0], pos[1], pos[2])},
                     {"components", json::array({{{"type", "TweenAnimation"},
                                                  {"kind", "move"},
                                                  {"points", json::array({V3(0, 0.03, 0)})},
                                                  {"duration", 2.5},
                                                  {"ease", "inOutSine"},
                                                  {"autoPlay", true},
                                                  {"relative", true},
                                                  {"loopType", "yoyo"},
                                                  {"loops", -1}}})},
                     {"children", json::array({lockObj})}};
        if (l.contains("yaw")) body["rotation"] = V3(0, Num(l, "yaw", ptr), 0);
        f["children"].push_back(body);
        continue;
      }
      // Opened, it drops and is put away, so that it lies in nobody's way.
      double yaw = l.contains("yaw") ? Num(l, "yaw", ptr) : 0;
      json keys =
          json::array({json::array({0, V3(0, yaw, 0)}), json::array({1.0, V3(0, yaw, 35)})});
      // The clip is written into the scene because its keys depend on this lock. Its event fires
      // at 1.0, the end of the clip, so HideLock comes after the fall.
      json clip = {
          {"name", "LockOpen"},
          {"length", 1.0},
          {"tracks", json::array({{{"path", ""}, {"property", "rotation"}, {"keys", keys}}})},
          {"events", json::array({{{"time", 1.0}, {"op", "HideLock"}}})}};
      comps.push_back({{"type", "Animation"}, {"clips", json::array({clip})}});
      lc["unlockAnim"] = "LockOpen";
      comps.push_back(lc);
      if (l.contains("saveId"))
        comps.push_back({{"type", "ObjectSaveID"},
                         {"objectID", static_cast<int>(Num(l, "saveId", ptr))},
                         {"objectType", 4}});
      lockObj["position"] = V3(pos[0], pos[1], pos[2]);
      if (l.contains("yaw")) lockObj["rotation"] = V3(0, Num(l, "yaw", ptr), 0);
      lockObj["components"] = comps;
      if (l.contains("model")) lockObj["children"] = l["model"];
      f["children"].push_back(lockObj);
    }
    return f;
  }

  json WayPoints() {
    json f = {{"name", "WayPoints"}, {"children", json::array()}};
    const json& wps = List(plan_, "wayPoints", "");
    for (size_t i = 0; i < wps.size(); ++i) {
      std::string ptr = "/wayPoints/" + std::to_string(i);
      if (!wps[i].is_array() || wps[i].size() != 3) throw PlanError{ptr, "expected [x, y, z]"};
      f["children"].push_back(
          {{"name", "WP" + std::to_string(i)}, {"position", V3(wps[i][0], wps[i][1], wps[i][2])}});
      // The names of these objects and the stored paths must stay in step, as EnemyObject() refers
      // to them by path.
      wayPoints_.push_back("WayPoints/WP" + std::to_string(i));
    }
    // Counts the plan's own points; her spawn is added to the route later and does not help to
    // reach two.
    if (wayPoints_.size() < 2) throw PlanError{"/wayPoints", "she needs at least two way points"};
    return f;
  }

  // The three the game needs, then any others (the tutorial's stations), in the plan's order.
  void Spawns(json& objects) {
    const json& sp = At(plan_, "spawns", "");
    if (!sp.is_object()) throw PlanError{"/spawns", "expected an object of named points"};
    std::vector<std::string> names = {"PlayerSpawn", "PlayerTutorialSpawn", "EnemySpawn"};
    // Further points come in the sorted order of json's keys. The three fixed names are in the
    // list whether the plan has them or not, so a missing one is reported by Nums() below.
    for (auto it = sp.begin(); it != sp.end(); ++it)
      if (std::find(names.begin(), names.end(), it.key()) == names.end()) names.push_back(it.key());
    for (const std::string& k : names) {
      // Four numbers: x, y, z and the yaw in degrees.
      auto v = Nums(sp, k.c_str(), 4, "/spawns");
      objects.push_back(
          {{"name", k}, {"position", V3(v[0], v[1], v[2])}, {"rotation", V3(0, v[3], 0)}});
    }
  }

  json Database() {
    json entries = json::array();
    std::vector<std::pair<int, json>> byId;
    const json& items = List(plan_, "items", "");
    for (size_t i = 0; i < items.size(); ++i) {
      std::string name = items[i]["name"];
      byId.push_back(
          {itemIds_[name],
           {{"name", name}, {"id", itemIds_[name]}, {"handPosID", items[i].value("hand", 0)}}});
    }
    // By id rather than in the plan's order: items with the ids 0, 20, 1 are listed as 0, 1, 20.
    // Comparing the id is enough because no two entries share one.
    std::sort(byId.begin(), byId.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [id, e] : byId) entries.push_back(e);
    return {{"name", "ItemsDatabase"},
            {"components", json::array({{{"type", "ItemsDatabase"}, {"Items", entries}}})}};
  }

  json EnemyObject() {
    auto v = Nums(At(plan_, "spawns", ""), "EnemySpawn", 4, "/spawns");
    // Her route begins at her spawn point and goes on through the way points in the plan's order.
    json wps = json::array({"EnemySpawn"});
    for (const std::string& w : wayPoints_) wps.push_back(w);
    // These components go on top of the Enemy prefab named below.
    json comps = json::array({{{"type", "Enemy"}, {"player", "Player"}, {"wayPoints", wps}}});
    for (const json& c : List(plan_, "enemyComponents", "")) comps.push_back(c);
    return {{"name", "Enemy"},
            {"prefab", "Enemy"},
            {"position", V3(v[0], v[1], v[2])},
            {"rotation", V3(0, v[3], 0)},
            {"components", comps}};
  }

  // Looks at direct children only. The pointer leads into the list itself, so the caller can edit
  // in place, but it is lost once that list grows or is replaced.
  static json* Child(json& o, const std::string& name) {
    if (!o.contains("children")) return nullptr;
    for (json& c : o["children"])
      if (c.value("name", "") == name) return &c;
    return nullptr;
  }
  static json* Comp(json& o, const std::string& type) {
    if (!o.contains("components")) return nullptr;
    for (json& c : o["components"])
      if (c.value("type", "") == type) return &c;
    return nullptr;
  }

  // The spine (registry, player, HUD, overlays, gameplay controller) gets what follows from the
  // plan: where the player wakes, the inventory slots, the task list and the main objective.
  void PatchSpine(json& objects) {
    auto sp = Nums(At(plan_, "spawns", ""), "PlayerSpawn", 4, "/spawns");
    json* hud = nullptr;
    // Matches top-level names across the whole list, the plan's own objects included, so "Player"
    // and "HUD" should occur once. Nothing is added to the list after this, which keeps `hud`
    // valid.
    for (json& o : objects) {
      if (o.value("name", "") == "Player") {
        o["position"] = V3(sp[0], sp[1], sp[2]);
        o["rotation"] = V3(0, sp[3], 0);
      }
      if (o.value("name", "") == "HUD") hud = &o;
    }
    if (!hud) throw PlanError{"/spine", "the spine has no HUD"};
    // Inventory: one slot per collectable, index = item id, five to a row.
    json* panel = Child(*hud, "InventoryPanel");
    json* tasks = Child(*hud, "TaskList");
    json* mainObj = Child(*hud, "MainObjectivePanel");
    // Checked together before anything in the HUD is changed, as all three pointers are followed
    // below.
    if (!panel || !tasks || !mainObj) throw PlanError{"/spine", "the HUD lacks a panel"};
    std::vector<std::pair<int, json>> coll;
    // Items that are not collectable have no slot. Since collectables are numbered from 0 without
    // gaps, the sorted list has id and position equal.
    for (const json& it : List(plan_, "items", ""))
      if (it.value("collectable", true)) coll.push_back({itemIds_[it["name"]], it});
    std::sort(coll.begin(), coll.end(), [](auto& a, auto& b) { return a.first < b.first; });
    json slots = json::array(), paths = json::array();
    int perRow = 5;
    for (auto& [id, it] : coll) {
      std::string slot = "Slot" + std::to_string(id);
      json s = {{"name", slot}};
      // Row and column follow from the id alone: id 7 is in row 1, column 2.
      int row = id / perRow, col = id % perRow;
      // The last row may be shorter and is centred by its own count. With 7 items row 1 holds 2,
      // at x = -64 and 64; a full row runs from -256 to 256 in steps of 128.
      int inRow = std::min(perRow, static_cast<int>(coll.size()) - row * perRow);
      double x = (col - (inRow - 1) / 2.0) * 128;
      // Two heights are known here, one for row 0 and one for the row after it, so the grid has
      // room for ten slots.
      json rect = {{"type", "RectTransform"},
                   {"sizeDelta", json::array({118, 118})},
                   {"anchoredPosition", json::array({R(x), row == 0 ? 68 : -66})}};
      if (id >= 8) {
        // The prefab has eight slots; further ones are copies of its last.
        s = slotPrefab_;
        s["name"] = slot;
        for (json& c : s["components"]) {
          if (c.value("type", "") == "InventoryId") c["inventoryId"] = id;
          // Merged key by key, so the other settings of the copied RectTransform are kept.
          if (c.value("type", "") == "RectTransform")
            for (auto f = rect.begin(); f != rect.end(); ++f) c[f.key()] = f.value();
        }
        for (json& c : s["components"])
          if (c.value("type", "") == "InventoryId") c["obj"] = it["name"].get<std::string>();
      } else {
        s["components"] =
            json::array({rect, {{"type", "InventoryId"}, {"obj", ItemPath(it["name"])}}});
      }
      std::string label = it.value("label", it["name"].get<std::string>());
      json color = it.value("slotColor", json::array({0.5, 0.45, 0.36, 1}));
      // A copied slot brings its Picture and Name along and is edited in place. The first eight
      // contain just overrides here, so the else branch writes the nested structure that names
      // what to change.
      json* pic = Child(s, "Picture");
      if (pic) {
        json* img = Comp(*pic, "Image");
        if (img) (*img)["color"] = color;
        json* nm = Child(*pic, "Name");
        if (nm) {
          json* t = Comp(*nm, "Text");
          if (t) (*t)["text"] = label;
        }
      } else {
        s["children"] = json::array(
            {{{"name", "Picture"},
              {"components", json::array({{{"type", "Image"}, {"color", color}}})},
              {"children", json::array({{{"name", "Name"},
                                         {"components", json::array({{{"type", "Text"},
                                                                      {"text", label}}})}}})}}});
      }
      if (id >= 8) {
        // Stores the full scene path of the item, as the first eight slots do.
        for (json& c : s["components"])
          if (c.value("type", "") == "InventoryId") c["obj"] = ItemPath(it["name"]);
      }
      slots.push_back(s);
      // The same Frame and Grid hierarchy is written into the panel below; the paths are relative
      // to the panel.
      paths.push_back("./Frame/Grid/" + slot);
    }
    (*panel)["components"] = json::array(
        {{{"type", "InventoryPanel"}, {"ref_Inventory", "Player"}, {"InventoryObject", paths}}});
    (*panel)["children"] =
        json::array({{{"name", "Frame"},
                      {"children", json::array({{{"name", "Grid"}, {"children", slots}}})}}});
    // Tasks: text, picture, hint and the hint's key, by objective number.
    const json& tl = List(plan_, "tasks", "");
    json all = json::array();
    for (size_t i = 0; i < tl.size(); ++i) {
      std::string ptr = "/tasks/" + std::to_string(i);
      // The row's number is the task's position in the plan, so the HUD needs a row of that number
      // with these children, and reordering the tasks moves their texts to other rows.
      std::string row = "./Panel/Frame/Rows/Task" + std::to_string(i);
      all.push_back({{"taskText", row + "/Text"},
                     {"taskImage", row + "/Picture"},
                     {"watchVideo", row + "/Watch"},
                     {"watchVideoDone", row + "/Replay"},
                     {"hintPref", "Hint" + std::to_string(i)},
                     {"textToPrint", Str(tl[i], "text", ptr)},
                     {"hintText", Str(tl[i], "hint", ptr)},
                     {"taskSprite", StrOr(tl[i], "picture", "builtin:circle", ptr)}});
    }
    json* hm = Comp(*tasks, "HintManager");
    if (!hm) throw PlanError{"/spine", "the task list has no HintManager"};
    (*hm)["AllTaskContainer"] = all;
    json* typer = Comp(*mainObj, "MainObjectiveTyper");
    if (!typer) throw PlanError{"/spine", "the main objective panel has no typer"};
    (*typer)["objectiveTextDialogue"] = Str(plan_, "mainObjective", "");
  }

  // Must follow the hierarchy made by Locks() and ItemObjects(): a key held by the lock "Safe" is
  // at Locks/SafeBody/Safe/ with its own name last, any other item directly under Items.
  std::string ItemPath(const std::string& name) {
    for (const json& l : List(plan_, "locks", ""))
      if (l.value("holds", std::string()) == name)
        return "Locks/" + l["name"].get<std::string>() + "Body/" + l["name"].get<std::string>() +
               "/" + name;
    return "Items/" + name;
  }

  // An entry of the plan's `openings` after its wall has been found. `at` is the lower end along
  // `line`, `src` the entry itself for its door settings, and `ptr` its path in the plan for error
  // messages.
  struct Opening {
    size_t index = 0;
    Line line{};
    int floor = 0;
    double at = 0, width = 1.2;
    bool full = false;
    const json* src = nullptr;
    std::string ptr;
  };

  const json& plan_;
  const json& spine_;
  const json& furniture_;
  const json& slotPrefab_;
  // Replaced at the start of Build() by the plan's values; the defaults there are the same
  // numbers.
  double H_ = 3, T_ = 0.2, doorH_ = 2.3;
  std::vector<Room> rooms_;
  std::map<std::string, int> itemIds_;
  // Holds the same openings as opList_, but as spans by wall line, for cutting walls. opList_
  // keeps them whole and in the plan's order for lintels, portals and doors.
  std::map<Line, std::vector<Span>> openings_;
  std::vector<Opening> opList_;
  std::vector<std::string> doorNames_, wayPoints_;
};

// "a/b/plan.json" gives "a/b" and "plan.json" gives ".". "/plan.json" gives an empty string, which
// works because callers append "/" themselves.
std::string DirOf(const std::string& file) {
  size_t s = file.find_last_of('/');
  return s == std::string::npos ? "." : file.substr(0, s);
}

}  // namespace

// Does not throw for a bad plan: on failure `error` holds the message, and `ok` and `text` are set
// only at the very end, when the whole scene has been written.
HouseBuild BuildHouse(const std::string& planFile) {
  HouseBuild out;
  LoadError err;
  auto plan = JsonDocument::Load(planFile, &err);
  if (!plan) {
    out.error = err.ToString();
    return out;
  }
  std::string dir = DirOf(planFile);
  // The plan may name its companion files, relative to its own folder. This runs before the plan's
  // root has been checked, so it must cope with a root that is no object and then uses the default
  // name.
  auto named = [&](const char* key, const char* dflt) {
    const json& r = plan->root;
    return dir + "/" +
           (r.is_object() && r.contains(key) && r[key].is_string() ? r[key].get<std::string>()
                                                                   : dflt);
  };
  auto spine = JsonDocument::Load(named("spine", "spine.json"), &err);
  if (!spine) {
    out.error = err.ToString();
    return out;
  }
  auto furniture = JsonDocument::Load(named("furniture", "furniture.json"), &err);
  if (!furniture) {
    out.error = err.ToString();
    return out;
  }
  auto slots = JsonDocument::Load(dir + "/../prefabs/InventoryPanel.json", &err);
  if (!slots) {
    out.error = err.ToString();
    return out;
  }
  try {
    json slot;
    // Takes the last slot of Frame/Grid as the pattern for further slots. at() throws when a
    // `children` list is missing, which the general handler below reports.
    for (const json& f : slots->root.at("children"))
      if (f.value("name", "") == "Frame")
        for (const json& g : f.at("children"))
          if (g.value("name", "") == "Grid") slot = g.at("children").back();
    // Checked before Builder sees the documents, whose steps take an object, a list and an object
    // for granted.
    if (!plan->root.is_object()) throw PlanError{"", "expected an object"};
    if (!spine->root.is_array())
      throw PlanError{"/spine", "the spine file must hold a list of objects"};
    if (!furniture->root.is_object())
      throw PlanError{"/furniture", "the furniture file must map kinds to objects"};
    Builder b(plan->root, spine->root, furniture->root, slot);
    json objects = b.Build();
    std::ostringstream text;
    text << "// The house: generated from assets/house/house.plan.json by `wakehouse-cli house "
            "build`.\n"
            "// Edit the plan (or spine.json, furniture.json beside it) and build again; a test "
            "checks\n"
            "// that this file is what the plan makes.\n"
            "{ \"objects\": [\n";
    bool first = true;
    for (const json& o : objects) {
      if (!first) text << ",\n";
      WriteObject(text, o, 2);
      first = false;
    }
    text << "\n] }\n";
    out.text = text.str();
    out.ok = true;
  } catch (const PlanError& e) {
    // Gives messages of the form file:line: /rooms/2/floor: missing. An empty path means the
    // plan's root and is shown as "/".
    out.error = fmt::format("{}:{}: {}: {}", planFile, plan->LineOf(e.where),
                            e.where.empty() ? "/" : e.where, e.what);
  } catch (const std::exception& e) {
    // Catches what the helpers do not check, such as a value of the wrong type read through
    // value(); these messages have no line number.
    out.error = planFile + ": " + e.what();
  }
  return out;
}

// Returns 2 for wrong usage, 1 when the plan is broken, the file cannot be written or the check
// finds a difference, and 0 otherwise.
int HouseCommand(const std::string& assetsDir, const std::vector<std::string>& args) {
  auto usage = [] {
    std::fputs("usage: wakehouse-cli house build|check [PLAN] [SCENE]\n", stderr);
    return 2;
  };
  if (args.empty() || (args[0] != "build" && args[0] != "check") || args.size() > 3) return usage();
  std::string plan = args.size() > 1 ? args[1] : assetsDir + "/house/house.plan.json";
  std::string scene = args.size() > 2 ? args[2] : assetsDir + "/scenes/House.scene.json";
  // Built completely in memory first, so a mistake in the plan leaves the existing scene file
  // untouched.
  HouseBuild b = BuildHouse(plan);
  if (!b.ok) {
    std::fprintf(stderr, "wakehouse-cli house: %s\n", b.error.c_str());
    return 1;
  }
  if (args[0] == "build") {
    std::ofstream f(scene, std::ios::binary | std::ios::trunc);
    f << b.text;
    // Flushing before the test brings out errors that buffering would hide, such as a full disk; a
    // file that could not be opened fails here too.
    if (!f.flush()) {
      std::fprintf(stderr, "wakehouse-cli house: cannot write %s\n", scene.c_str());
      return 1;
    }
    std::printf("wrote %s (%zu bytes)\n", scene.c_str(), b.text.size());
    return 0;
  }
  std::ifstream f(scene, std::ios::binary);
  std::stringstream have;
  have << f.rdbuf();
  // Compares every byte, with both the writing and the reading side in binary mode so that line
  // ends are not translated. A scene that cannot be opened counts as different.
  if (!f || have.str() != b.text) {
    std::fprintf(stderr,
                 "wakehouse-cli house: %s is not what %s makes; run `wakehouse-cli house build`\n",
                 scene.c_str(), plan.c_str());
    return 1;
  }
  std::printf("ok: %s is what %s makes\n", scene.c_str(), plan.c_str());
  return 0;
}

}  // namespace wh
