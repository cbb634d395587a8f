#include "platform/core/component_pool.h"

#include <memory_resource>

#include "platform/core/sanitizer.h"

namespace wh::component_pool {

namespace {
constexpr bool kPoolSlots = !kAddressSanitizer;

// Components above 1 KiB go to the heap.
constexpr std::size_t kLargest = 1024;

// Thread-safe, since a component may be freed on another thread than the one that made it; never
// destroyed, since components may be freed during static destruction.
std::pmr::memory_resource& Slots() {
  static auto* r = new std::pmr::synchronized_pool_resource(
      std::pmr::pool_options{.max_blocks_per_chunk = 0, .largest_required_pool_block = kLargest});
  return *r;
}
}  // namespace

bool Pooled() {
  return kPoolSlots;
}

void* Allocate(std::size_t size) {
  if (!kPoolSlots || size > kLargest) return ::operator new(size);
  return Slots().allocate(size);
}

void Release(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (!kPoolSlots || size > kLargest) return ::operator delete(p);
  Slots().deallocate(p, size);
}

}  // namespace wh::component_pool
