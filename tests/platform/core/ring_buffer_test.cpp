#include "platform/core/ring_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wh::test {
namespace {

std::vector<std::string> Items(const RingBuffer<std::string>& r) {
  return {r.begin(), r.end()};
}

// Oldest first whatever the number added: short of full, full, wrapped once and more than once.
TEST(RingBufferTest, KeepsTheLastItemsOldestFirst) {
  struct Case {
    int added;
    std::vector<std::string> kept;
  } cases[] = {
      {0, {}}, {2, {"0", "1"}}, {3, {"0", "1", "2"}}, {4, {"1", "2", "3"}}, {8, {"5", "6", "7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.added);
    RingBuffer<std::string> r(3);
    for (int i = 0; i < c.added; ++i) r.Next().assign(std::to_string(i));
    EXPECT_EQ(Items(r), c.kept);
    ASSERT_EQ(r.size(), c.kept.size());
    if (!c.kept.empty()) {
      EXPECT_EQ(r.front(), c.kept.front());
      EXPECT_EQ(r.back(), c.kept.back());
    }
  }
}

// An item stays where it is until its slot is taken; a taken slot keeps its string's storage.
TEST(RingBufferTest, SlotsAreReusedInPlace) {
  RingBuffer<std::string> r(2);
  r.Prepare([](std::string& s) { s.reserve(100); });
  r.Next().assign("first");
  r.Next().assign("second");
  const std::string* second = &r.back();
  const char* storage = r.front().data();
  r.Next().assign("third");  // takes the first one's slot
  EXPECT_EQ(&r.front(), second);
  EXPECT_EQ(r.back().data(), storage);
  EXPECT_EQ(Items(r), (std::vector<std::string>{"second", "third"}));

  r.clear();
  EXPECT_TRUE(r.empty());
  r.Next().assign("again");
  EXPECT_EQ(Items(r), std::vector<std::string>{"again"});
  EXPECT_GE(r.front().capacity(), 100u);
}

}  // namespace
}  // namespace wh::test
