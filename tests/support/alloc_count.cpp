/*
 * Counts heap allocations by replacing global operator new: the replaced forms bump a process-wide
 * and a per-thread counter, then call malloc. The matching deletes call free, so both sides must
 * change together.
 */
#include "support/alloc_count.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gAllocs{0};
std::atomic<bool> gTrace{false};
thread_local bool tInTrace = false;  // backtrace itself may allocate
thread_local long tAllocs = 0;

void Counted() {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  ++tAllocs;
  if (!gTrace.load(std::memory_order_relaxed) || tInTrace) return;
  // Set before backtrace, so an allocation made inside it is counted but returns above instead of
  // recursing.
  tInTrace = true;
  void* frames[24];
  int n = backtrace(frames, 24);
  static const char line[] = "---- allocation\n";
  (void)!write(2, line, sizeof line - 1);
  backtrace_symbols_fd(frames, n, 2);
  tInTrace = false;
}
}  // namespace

namespace wh {
long AllocCount() {
  return gAllocs.load(std::memory_order_relaxed);
}
long AllocCountHere() {
  return tAllocs;
}
void TraceAllocs(bool on) {
  gTrace.store(on, std::memory_order_relaxed);
}
}  // namespace wh

void* operator new(std::size_t n) {
  Counted();
  // malloc(0) may return null, which would read as failure here, so a zero size asks for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  // Counted once, by the scalar form.
  return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  Counted();
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return operator new(n, std::nothrow);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
