#pragma once
// Heap allocations made so far by this process (operator new replaced in alloc_count.cpp).
namespace wh {
long AllocCount();
}  // namespace wh
