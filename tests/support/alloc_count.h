#pragma once
// Heap allocations made so far by this process. alloc_count.cpp replaces the global operator new
// to count them; it is linked only into the executables that count (the steady-frame test and
// the benchmarks), never into the game.
namespace wh {
long AllocCount();
// Those made by the calling thread.
long AllocCountHere();
// While on, every allocation prints its call stack to stderr, to find the one that crept in.
void TraceAllocs(bool on);
}  // namespace wh
