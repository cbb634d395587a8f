#pragma once
// Timed sequences: C++20 coroutines owned by a component and resumed by the engine each frame.
//
//   TimedSequence Door::Swing() {
//     co_await Wait(0.5f);          // scaled seconds (held while the time scale is 0)
//     co_await WaitReal(1.f);       // real seconds
//     co_await NextFrame();
//     co_await WaitUntil([this] { return open; });
//   }
//   StartSequence(Swing());
//
// Pass values or `this` into a sequence, never references: they would dangle across a wait.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>

namespace wh {

using SequenceId = uint64_t;

struct WaitState {
  enum class Kind { None, Frame, Scaled, Real, Until, Sequence } kind = Kind::None;
  double target = 0;  // time at which a Scaled or Real wait ends
  std::function<bool()> until;
  SequenceId inner = 0;  // the sequence awaited
  long frame = 0;        // the frame the wait began; a wait never ends in that frame
};

class TimedSequence {
 public:
  struct promise_type {
    WaitState wait;
    std::exception_ptr error;
    TimedSequence get_return_object() {
      return TimedSequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    // Frames come from a per-thread pool of freed ones: sequences start often (one per patrol
    // stop, say), and a steady scene should not allocate.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  TimedSequence() = default;
  explicit TimedSequence(Handle h) : h_(h) {}
  TimedSequence(TimedSequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  TimedSequence& operator=(TimedSequence&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  ~TimedSequence() {
    if (h_) h_.destroy();
  }
  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }
  bool valid() const { return static_cast<bool>(h_); }

  // Awaiting a sequence from another runs it beside the awaiting one, which goes on when it ends.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<promise_type> outer);
  void await_resume() const noexcept {}

 private:
  Handle h_;
};

struct WaitAwaiter {
  WaitState state;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<TimedSequence::promise_type> h);
  void await_resume() const noexcept {}
};

WaitAwaiter Wait(float scaledSeconds);
WaitAwaiter WaitReal(float realSeconds);
WaitAwaiter NextFrame();
WaitAwaiter WaitUntilFn(std::function<bool()> condition);
// The condition may capture `this`, references and plain values only: GCC 12 destroys a closure
// with non-trivial captures (a std::string by value, say) twice when it is a temporary of a
// co_await expression. Keep such values as members or locals and capture them by reference.
template <class F>
WaitAwaiter WaitUntil(F condition) {
  static_assert(std::is_trivially_destructible_v<F>,
                "WaitUntil: capture this, references or plain values only (see sequence.h)");
  return WaitUntilFn(std::function<bool()>(std::move(condition)));
}

}  // namespace wh
