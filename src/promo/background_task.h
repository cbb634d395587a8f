#pragma once
// Work on a thread of its own whose result the main thread takes over when it polls: decoding a
// picture or reading a catalogue document never holds a frame up. The thread yields to the
// frames (on a machine of two cores they must not wait for it) and keeps its state alive, so a
// task given up meanwhile costs nothing more. Headless runs must come out the same every time:
// there the first poll waits for the result.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/engine.h"

namespace wh {

template <class T>
class BackgroundTask {
 public:
  // `work` is copied to the thread; it should hold its input by shared pointer or by value.
  void Start(std::function<T()> work) {
    state_ = std::make_shared<State>();
    auto run = [work = std::move(work)](const std::shared_ptr<State>& s) {
      s->result = work();
      s->ready.store(true, std::memory_order_release);
      s->ready.notify_all();
    };
    try {
      std::thread(
          [run](std::shared_ptr<State> s) {
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
            run(s);
          },
          state_)
          .detach();
    } catch (const std::system_error&) {
      run(state_);  // no thread to be had: done here, late rather than never
    }
  }
  bool started() const { return state_ != nullptr; }
  // True once the result is there; then Take() it (once).
  bool Ready() const {
    if (Engine::current() && Engine::current()->options().headless)
      state_->ready.wait(false, std::memory_order_acquire);
    return state_->ready.load(std::memory_order_acquire);
  }
  T Take() {
    T result = std::move(state_->result);
    state_.reset();
    return result;
  }

 private:
  struct State {
    T result{};
    std::atomic<bool> ready{false};
  };
  std::shared_ptr<State> state_;
};

}  // namespace wh
