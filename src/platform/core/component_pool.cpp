#include "platform/core/component_pool.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace wh::component_pool {

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolSlots = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolSlots = false;
#else
constexpr bool kPoolSlots = true;
#endif
#else
constexpr bool kPoolSlots = true;
#endif

// Sizes rounded up to 16 bytes (the heap's own alignment); components above 1 KiB go to the heap.
constexpr std::size_t kStep = 16, kClasses = 64, kLine = 64, kBlockBytes = std::size_t(64) << 10;

struct FreeSlot {
  FreeSlot* next;
};

struct ClassState {
  FreeSlot* free = nullptr;
  char* next = nullptr;  // unused part of the newest block
  char* end = nullptr;
};

// Blocks are never given back: a component may outlive the thread that made it and be freed on
// another, so a slot joins the free list of the thread that frees it. The free lists of a thread
// that ends are handed to the next thread that starts pooling; slots made or freed on a thread
// after its own lists are gone use a shared set under a lock.
struct Shared {
  std::mutex m;
  std::vector<ClassState> ended;  // kClasses lists per ended thread
  ClassState late[kClasses];
};
Shared& SharedLists() {
  static Shared* s = new Shared;  // never destroyed: threads may end during static destruction
  return *s;
}

thread_local bool tOpen = false;   // this thread's lists exist
thread_local bool tEnded = false;  // they have been handed on as the thread ends
struct ThreadPool {
  ClassState classes[kClasses];
  ThreadPool() {
    tOpen = true;
    Shared& s = SharedLists();
    std::lock_guard lock(s.m);
    if (s.ended.size() < kClasses) return;
    std::size_t at = s.ended.size() - kClasses;
    for (std::size_t c = 0; c < kClasses; ++c) classes[c] = s.ended[at + c];
    s.ended.resize(at);
  }
  ~ThreadPool() {
    tOpen = false;
    tEnded = true;
    Shared& s = SharedLists();
    std::lock_guard lock(s.m);
    s.ended.insert(s.ended.end(), std::begin(classes), std::end(classes));
  }
};
thread_local ThreadPool tPool;

void* Take(ClassState& k, std::size_t c) {
  if (FreeSlot* f = k.free) {
    k.free = f->next;
    return f;
  }
  const std::size_t slot = c * kStep;
  if (k.next == nullptr || std::size_t(k.end - k.next) < slot) {
    // Started on a cache line, so that slots of a line's size each fill one.
    auto* raw = static_cast<char*>(::operator new(kBlockBytes));
    k.end = raw + kBlockBytes;
    k.next = raw + (-reinterpret_cast<std::uintptr_t>(raw) & (kLine - 1));
  }
  return std::exchange(k.next, k.next + slot);
}
void Give(ClassState& k, void* p) {
  auto* f = static_cast<FreeSlot*>(p);
  f->next = k.free;
  k.free = f;
}

// This thread's lists, or null once they have been handed on.
ClassState* Lists() {
  if (tOpen) return tPool.classes;
  if (tEnded) return nullptr;
  return tPool.classes;  // the first use on a thread makes its lists
}

std::size_t ClassOf(std::size_t size) {
  return (size + kStep - 1) / kStep;
}
}  // namespace

bool Pooled() {
  return kPoolSlots;
}

void* Allocate(std::size_t size) {
  std::size_t c = ClassOf(size);
  if (!kPoolSlots || c == 0 || c >= kClasses) return ::operator new(size);
  if (ClassState* k = Lists()) return Take(k[c], c);
  Shared& s = SharedLists();
  std::lock_guard lock(s.m);
  return Take(s.late[c], c);
}

void Release(void* p, std::size_t size) noexcept {
  if (!p) return;
  std::size_t c = ClassOf(size);
  if (!kPoolSlots || c == 0 || c >= kClasses) return ::operator delete(p);
  if (ClassState* k = Lists()) return Give(k[c], p);
  Shared& s = SharedLists();
  std::lock_guard lock(s.m);
  Give(s.late[c], p);
}

}  // namespace wh::component_pool
