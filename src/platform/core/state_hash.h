#pragma once
// A hash of the simulation's state, so that two runs of the same input can be compared with one
// line: every object's path, active flag and transform, what its components add of their own
// state, and the preferences.
#include <cstdint>
#include <string_view>

#include "platform/core/math.h"

struct XXH3_state_s;

namespace wh {

class Engine;

class StateHasher {
 public:
  StateHasher();
  ~StateHasher();
  StateHasher(const StateHasher&) = delete;
  StateHasher& operator=(const StateHasher&) = delete;

  // Numbers go in by their bits: runs that differ in the last bit of a float differ.
  StateHasher& Add(const void* data, size_t size);
  StateHasher& Add(std::string_view s);
  StateHasher& Add(const char* s) { return Add(std::string_view(s)); }
  StateHasher& Add(bool b) { return Add(static_cast<int64_t>(b)); }
  StateHasher& Add(int v) { return Add(static_cast<int64_t>(v)); }
  StateHasher& Add(int64_t v) { return Add(&v, sizeof v); }
  StateHasher& Add(float v) { return Add(&v, sizeof v); }
  StateHasher& Add(double v) { return Add(&v, sizeof v); }
  StateHasher& Add(Vec2 v) { return Add(v.x).Add(v.y); }
  StateHasher& Add(Vec3 v) { return Add(v.x).Add(v.y).Add(v.z); }
  StateHasher& Add(Quat q) { return Add(q.x).Add(q.y).Add(q.z).Add(q.w); }
  uint64_t digest() const;

 private:
  XXH3_state_s* state_;
};

// The state of every object of the active and the kept scene, in scene order, and the
// preferences.
uint64_t StateHash(Engine& engine);

}  // namespace wh
