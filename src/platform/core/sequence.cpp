#include "platform/core/sequence.h"

#include "platform/core/engine.h"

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

void TimedSequence::await_suspend(std::coroutine_handle<promise_type> outer) {
  Engine* e = Engine::current();
  WaitState s{WaitState::Kind::Sequence};
  s.inner = e->scheduler().StartNested(release());
  outer.promise().wait = Began(std::move(s));
}

}  // namespace wh
