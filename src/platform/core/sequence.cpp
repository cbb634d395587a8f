#include "platform/core/sequence.h"

#include <utility>

#include "platform/core/engine.h"
#include "platform/core/sanitizer.h"

namespace wh {

namespace {
WaitState Began(WaitState s) {
  s.frame = Engine::current()->frameCount();
  return s;
}
}  // namespace

void WaitAwaiter::await_suspend(std::coroutine_handle<TimedSequence::promise_type> h) {
  Engine* e = Engine::current();
  WaitState s = state;
  s.frame = e->frameCount();
  if (s.kind == WaitState::Kind::Scaled) s.target += e->time();
  if (s.kind == WaitState::Kind::Real) s.target += e->realtime();
  h.promise().wait = std::move(s);
}

WaitAwaiter Wait(float seconds) {
  return {{WaitState::Kind::Scaled, seconds}};
}
WaitAwaiter WaitReal(float seconds) {
  return {{WaitState::Kind::Real, seconds}};
}
WaitAwaiter NextFrame() {
  return {{WaitState::Kind::Frame}};
}
WaitAwaiter WaitUntilFn(std::function<bool()> condition) {
  WaitState s{WaitState::Kind::Until};
  s.until = std::move(condition);
  return {std::move(s)};
}

namespace {
// Free frames by size class (multiples of 64 bytes up to 4 KiB), linked through their first
// bytes, kept for reuse until the thread ends; larger ones go to the heap. Under AddressSanitizer
// every frame is its own allocation, so that a resumed freed frame is still caught.
constexpr bool kPooled = !kAddressSanitizer;
constexpr std::size_t kClass = 64, kClasses = 64;
struct FreeFrame {
  FreeFrame* next;
};
thread_local bool tPoolOpen = true;
struct FramePool {
  FreeFrame* heads[kClasses] = {};
  ~FramePool() {
    tPoolOpen = false;  // frames freed after this go straight back to the heap
    for (FreeFrame*& h : heads)
      while (h) ::operator delete(std::exchange(h, h->next));
  }
};
thread_local FramePool tFrames;
std::size_t ClassOf(std::size_t size) {
  return (size + kClass - 1) / kClass;
}
}  // namespace

void* TimedSequence::promise_type::operator new(std::size_t size) {
  std::size_t c = ClassOf(size);
  if (!kPooled || c >= kClasses || !tPoolOpen) return ::operator new(size);
  if (FreeFrame* f = tFrames.heads[c]) {
    tFrames.heads[c] = f->next;
    return f;
  }
  return ::operator new(c* kClass);
}

void TimedSequence::promise_type::operator delete(void* p, std::size_t size) noexcept {
  std::size_t c = ClassOf(size);
  if (!kPooled || c >= kClasses || !tPoolOpen) return ::operator delete(p);
  auto* f = static_cast<FreeFrame*>(p);
  f->next = tFrames.heads[c];
  tFrames.heads[c] = f;
}

void TimedSequence::await_suspend(std::coroutine_handle<promise_type> outer) {
  Engine* e = Engine::current();
  WaitState s{WaitState::Kind::Sequence};
  s.inner = e->scheduler().StartNested(release());
  outer.promise().wait = Began(std::move(s));
}

}  // namespace wh
