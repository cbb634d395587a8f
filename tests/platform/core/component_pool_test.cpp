// Where components live: pooled slots by size class must never overlap, must be reused once
// freed, must keep creation order for the frame's sweep, and must survive threads that end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_pool.h"

namespace wh::test {
namespace {

// A component whose payload is `N` bytes, filled with a byte that says whose it is.
template <std::size_t N>
class Payload : public Component {
 public:
  unsigned char bytes[N];
  void Fill(unsigned char v) { std::memset(bytes, v, N); }
  bool Holds(unsigned char v) const {
    for (unsigned char b : bytes)
      if (b != v) return false;
    return true;
  }
};

class alignas(64) LineAligned : public Component {
 public:
  int n = 0;
};

// A size no other test's components are likely to share, so its slots come in a run.
using Odd = Payload<712>;

struct Made {
  std::unique_ptr<Component> c;
  std::function<bool(unsigned char)> holds;
  unsigned char tag;
};

template <std::size_t N>
Made MakePayload(unsigned char tag) {
  auto p = std::make_unique<Payload<N>>();
  p->Fill(tag);
  Payload<N>* raw = p.get();
  return {std::move(p), [raw](unsigned char v) { return raw->Holds(v); }, tag};
}

TEST(ComponentPoolTest, ComponentsOfEverySizeKeepTheirOwnBytesThroughFreesAndReuse) {
  // Sizes on both sides of each rounding step and of the largest pooled size.
  using Maker = Made (*)(unsigned char);
  const std::vector<Maker> makers = {
      &MakePayload<1>,   &MakePayload<7>,   &MakePayload<8>,    &MakePayload<9>,
      &MakePayload<15>,  &MakePayload<16>,  &MakePayload<17>,   &MakePayload<24>,
      &MakePayload<33>,  &MakePayload<100>, &MakePayload<255>,  &MakePayload<900>,
      &MakePayload<960>, &MakePayload<961>, &MakePayload<1100>, &MakePayload<4000>,
  };
  std::vector<Made> live;
  unsigned char tag = 1;
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 20; ++k)
      for (Maker m : makers) live.push_back(m(tag++ | 1));
    // Free every other one, so the next round reuses slots between live neighbours.
    std::vector<Made> kept;
    for (size_t i = 0; i < live.size(); ++i)
      if (i % 2 == 0) kept.push_back(std::move(live[i]));
    live = std::move(kept);
    for (const Made& m : live)
      ASSERT_TRUE(m.holds(m.tag)) << "a component's bytes were overwritten";
  }
}

TEST(ComponentPoolTest, ComponentsMadeInARowSitSideBySideAndAFreedSlotIsReused) {
  if (!component_pool::Pooled()) GTEST_SKIP() << "each component is its own heap block here";
  std::vector<std::unique_ptr<Odd>> run;
  for (int i = 0; i < 32; ++i) run.push_back(std::make_unique<Odd>());
  // Side by side: each one a slot after the last, a slot being the size rounded up to the pool's
  // class (at most twice the size).
  auto step = [&](size_t i) {
    return reinterpret_cast<std::uintptr_t>(run[i].get()) -
           reinterpret_cast<std::uintptr_t>(run[i - 1].get());
  };
  int adjacent = 0;
  for (size_t i = 1; i < run.size(); ++i)
    if (step(i) >= sizeof(Odd) && step(i) <= 2 * sizeof(Odd)) ++adjacent;
  EXPECT_GE(adjacent, 30) << "at most one step to a new block";

  // Freed slots are used again, not left behind for fresh blocks.
  std::set<void*> freed;
  for (auto& o : run) freed.insert(o.get());
  run.clear();
  int reused = 0;
  for (int i = 0; i < 32; ++i) {
    run.push_back(std::make_unique<Odd>());
    reused += freed.count(run.back().get()) ? 1 : 0;
  }
  EXPECT_GT(reused, 0);
}

TEST(ComponentPoolTest, OverAlignedComponentsKeepTheirAlignment) {
  std::vector<std::unique_ptr<LineAligned>> v;
  for (int i = 0; i < 16; ++i) {
    v.push_back(std::make_unique<LineAligned>());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.back().get()) % 64, 0u);
  }
}

TEST(ComponentPoolTest, ComponentsMayBeMadeOnOneThreadAndFreedOnAnother) {
  std::vector<std::unique_ptr<Payload<40>>> fromWorker;
  std::thread([&] {
    for (int i = 0; i < 500; ++i) {
      fromWorker.push_back(std::make_unique<Payload<40>>());
      fromWorker.back()->Fill(static_cast<unsigned char>(i));
    }
  }).join();
  // The worker has ended; what it made stays whole while another thread makes more, and is freed
  // here.
  std::vector<std::unique_ptr<Payload<40>>> mine;
  std::thread([&] {
    for (int i = 0; i < 500; ++i) {
      mine.push_back(std::make_unique<Payload<40>>());
      mine.back()->Fill(0xee);
    }
  }).join();
  for (size_t i = 0; i < fromWorker.size(); ++i)
    ASSERT_TRUE(fromWorker[i]->Holds(static_cast<unsigned char>(i)));
  fromWorker.clear();
  for (int i = 0; i < 500; ++i) mine.push_back(std::make_unique<Payload<40>>());
  for (size_t i = 0; i < 500; ++i) ASSERT_TRUE(mine[i]->Holds(0xee));
}

}  // namespace
}  // namespace wh::test
