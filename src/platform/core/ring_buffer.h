#pragma once
// The last `capacity` items, oldest first, in slots that are reused: once full, a new item takes
// the oldest one's slot in place, so items holding strings keep their storage and a steady stream
// of them allocates nothing. An item stays at its address until its slot is taken again.
#include <cstddef>
#include <iterator>
#include <vector>

namespace wh {

template <class T>
class RingBuffer {
 public:
  explicit RingBuffer(size_t capacity) : capacity_(capacity ? capacity : 1) {
    slots_.reserve(capacity_);
  }

  // Makes every slot now, each given to `init` (to reserve what its items will need).
  template <class Init>
  void Prepare(Init init) {
    while (slots_.size() < capacity_) slots_.emplace_back();
    for (T& slot : slots_) init(slot);
  }

  // The slot of a new newest item, to be assigned into: a fresh one, or the oldest one's.
  T& Next() {
    if (count_ == capacity_) {
      T& slot = slots_[first_];
      first_ = (first_ + 1) % capacity_;
      return slot;
    }
    size_t at = (first_ + count_++) % capacity_;
    if (at == slots_.size()) slots_.emplace_back();
    return slots_[at];
  }
  void clear() { first_ = count_ = 0; }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const T& operator[](size_t i) const { return slots_[(first_ + i) % capacity_]; }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[count_ - 1]; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    const_iterator() = default;
    const_iterator(const RingBuffer* r, size_t i) : ring_(r), i_(i) {}
    reference operator*() const { return (*ring_)[i_]; }
    pointer operator->() const { return &(*ring_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++i_;
      return before;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    const RingBuffer* ring_ = nullptr;
    size_t i_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, count_}; }

 private:
  size_t capacity_;
  std::vector<T> slots_;
  size_t first_ = 0, count_ = 0;
};

}  // namespace wh
