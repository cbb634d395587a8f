/*
 * Feeds the engine's state into one running XXH3 hash. StateHash() walks the objects, then the
 * preferences, and each value reaches the hash as raw bytes through the Add() overloads. Bytes
 * count in sequence, so a changed order changes the result like a changed value.
 */
#include "platform/core/state_hash.h"

#include <xxhash.h>

#include "platform/core/engine.h"
#include "platform/core/preferences_store.h"

namespace wh {

StateHasher::StateHasher() : state_(XXH3_createState()) {
  XXH3_64bits_reset(state_);
}

StateHasher::~StateHasher() {
  XXH3_freeState(state_);
}

StateHasher& StateHasher::Add(const void* data, size_t size) {
  XXH3_64bits_update(state_, data, size);
  return *this;
}

StateHasher& StateHasher::Add(std::string_view s) {
  // The length first, so that ("ab", "c") and ("a", "bc") differ.
  Add(static_cast<int64_t>(s.size()));
  return Add(s.data(), s.size());
}

// Reading the digest leaves the running state as it is; more can be added afterwards.
uint64_t StateHasher::digest() const {
  return XXH3_64bits_digest(state_);
}

uint64_t StateHash(Engine& engine) {
  StateHasher h;
  engine.ForEachObject([&](GameObject& o) {
    h.Add(o.Path()).Add(o.activeSelf());
    h.Add(o.transform.localPosition()).Add(o.transform.localRotation());
    h.Add(o.transform.localScale());
    for (Component* c : o.GetComponents<Component>()) {
      h.Add(c->typeName()).Add(c->enabled());
      c->HashState(h);
    }
  });
  engine.prefs().HashState(h);
  return h.digest();
}

}  // namespace wh
