#include "platform/core/scheduler.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace wh {

struct Scheduler::Seq {
  SequenceId id;
  Component* owner;
  std::shared_ptr<Object*> life;  // the owner's; empty once it is gone
  TimedSequence::Handle h;
  bool running = false;
  bool ended = false;
};

struct Scheduler::Call {
  Component* owner;
  std::shared_ptr<Object*> life;
  std::string op;
  double target;
  double rate;  // <= 0: once
  bool ended = false;
};

// A small epsilon keeps "3 s after" from missing its frame through rounding of summed frame times.
constexpr double kTimeEps = 1e-6;

Scheduler::Scheduler(Engine& e) : engine_(e) {}

Scheduler::~Scheduler() {
  for (auto& s : seqs_)
    if (s->h) s->h.destroy();
}

SequenceId Scheduler::Start(Component* owner, TimedSequence seq) {
  if (!seq.valid()) return 0;
  auto s = std::make_unique<Seq>(Seq{nextId_++, owner, owner->life(), seq.release()});
  Seq* p = s.get();
  seqs_.push_back(std::move(s));
  ResumeOne(*p);  // the first step runs at once
  return p->id;
}

SequenceId Scheduler::StartNested(TimedSequence::Handle inner) {
  if (running_.empty()) {
    inner.destroy();
    return 0;
  }
  Component* owner = running_.back()->owner;
  return Start(owner, TimedSequence(inner));
}

Scheduler::Seq* Scheduler::FindSeq(SequenceId id) const {
  for (auto& s : seqs_)
    if (s->id == id) return s.get();
  return nullptr;
}

bool Scheduler::Alive(SequenceId id) const {
  Seq* s = FindSeq(id);
  return s && !s->ended;
}

void Scheduler::Finish(Seq& s) {
  s.ended = true;
  // A frame that is running is destroyed when it next suspends (in ResumeOne).
  if (!s.running && s.h) {
    s.h.destroy();
    s.h = {};
  }
}

void Scheduler::Stop(SequenceId id) {
  if (Seq* s = FindSeq(id)) Finish(*s);
}

void Scheduler::StopAll(const Component* owner) {
  for (auto& s : seqs_)
    if (s->owner == owner && !s->ended) Finish(*s);
}

int Scheduler::Count(const Component* owner) const {
  return static_cast<int>(std::count_if(seqs_.begin(), seqs_.end(),
                                        [&](auto& s) { return s->owner == owner && !s->ended; }));
}

bool Scheduler::Ready(Seq& s) {
  WaitState& w = s.h.promise().wait;
  if (w.frame >= engine_.frameCount()) return false;
  switch (w.kind) {
    case WaitState::Kind::None:
    case WaitState::Kind::Frame:
      return true;
    case WaitState::Kind::Scaled:
      return engine_.time() + kTimeEps >= w.target;
    case WaitState::Kind::Real:
      return engine_.realtime() + kTimeEps >= w.target;
    case WaitState::Kind::Sequence:
      return !Alive(w.inner);
    case WaitState::Kind::Until: {
      bool ready = false;
      if (!engine_.Guard(s.owner, "a sequence's wait condition", [&] { ready = w.until(); }))
        Finish(s);
      return ready && !s.ended;
    }
  }
  return false;
}

void Scheduler::ResumeOne(Seq& s) {
  s.running = true;
  running_.push_back(&s);
  s.h.resume();
  running_.pop_back();
  s.running = false;
  if (auto err = s.h.promise().error) {
    s.h.promise().error = nullptr;
    engine_.Guard(s.owner, "a timed sequence", [&] { std::rethrow_exception(err); });
    s.ended = true;
  }
  if (s.h.done()) s.ended = true;
  if (s.ended && s.h) {
    s.h.destroy();
    s.h = {};
  }
}

void Scheduler::ResumeSequences() {
  size_t n = seqs_.size();
  for (size_t i = 0; i < n; ++i) {
    Seq& s = *seqs_[i];
    if (s.ended || !s.h) continue;
    if (!*s.life) {  // owner gone without telling us
      Finish(s);
      continue;
    }
    if (Ready(s)) ResumeOne(s);
  }
  std::erase_if(seqs_, [](auto& s) { return s->ended && !s->running && !s->h; });
}

void Scheduler::Invoke(Component* owner, std::string op, double delay, double rate) {
  calls_.push_back(std::make_unique<Call>(
      Call{owner, owner->life(), std::move(op), engine_.time() + std::max(0.0, delay), rate}));
}

void Scheduler::Cancel(const Component* owner, std::string_view op) {
  for (auto& c : calls_)
    if (c->owner == owner && (op.empty() || c->op == op)) c->ended = true;
}

bool Scheduler::IsInvoking(const Component* owner, std::string_view op) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](auto& c) {
    return !c->ended && c->owner == owner && (op.empty() || c->op == op);
  });
}

void Scheduler::RunDelayedCalls() {
  size_t n = calls_.size();
  double now = engine_.time() + kTimeEps;
  for (size_t i = 0; i < n; ++i) {
    Call* c = calls_[i].get();
    if (c->ended || c->target > now) continue;
    if (!*c->life) {
      c->ended = true;
      continue;
    }
    if (c->rate > 0)
      c->target += c->rate;
    else
      c->ended = true;
    Component* owner = c->owner;
    std::string op = c->op;  // the call may cancel itself
    engine_.Guard(owner, "a delayed call", [&] {
      if (!TypeRegistry::Call(owner, op)) c->ended = true;
    });
  }
  std::erase_if(calls_, [](auto& c) { return c->ended; });
}

size_t Scheduler::sequenceCount() const {
  return std::count_if(seqs_.begin(), seqs_.end(), [](auto& s) { return !s->ended; });
}
size_t Scheduler::delayedCount() const {
  return std::count_if(calls_.begin(), calls_.end(), [](auto& c) { return !c->ended; });
}

void Scheduler::Forget(const Component* owner) {
  StopAll(owner);
  Cancel(owner, {});
}

}  // namespace wh
