#include "platform/core/scheduler.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace wh {

// A sequence is always either running or held in exactly one of the waits (or this step's due
// list); it is freed only when it has ended and nothing holds it.
struct Scheduler::Seq : ScheduledWork {
  SequenceId id = 0;  // 0 while the slot is free
  unsigned long long order = 0;
  uint32_t slot = 0, uses = 0;
  TimedSequence::Handle h;
  bool running = false;
  bool held = false;
};

// A delayed call is held in the queue (or this step's due list) from Invoke until it is freed.
struct Scheduler::Call : ScheduledWork {
  std::string op;
  double target = 0;
  double rate = -1;  // <= 0: once
  unsigned long long order = 0;
};

// A small epsilon keeps "3 s after" from missing its frame through rounding of summed frame times.
constexpr double kTimeEps = 1e-6;

void ScheduledWork::Orphan(ScheduledWork*& head) {
  for (ScheduledWork* w = head; w;) {
    ScheduledWork* next = w->next;
    w->owner = nullptr;
    w->prev = w->next = nullptr;
    w = next;
  }
  head = nullptr;
}

Scheduler::Scheduler(Engine& e) : engine_(e) {}

Scheduler::~Scheduler() {
  for (auto& s : slots_) {
    if (!s->id) continue;
    Unlink(*s);
    if (s->h) s->h.destroy();
  }
  for (auto& t : calls_) {
    Unlink(*t.entry);
    delete t.entry;
  }
}

void Scheduler::Link(ScheduledWork& w, Component* owner) {
  w.owner = owner;
  w.prev = nullptr;
  w.next = owner->work_;
  if (w.next) w.next->prev = &w;
  owner->work_ = &w;
}

void Scheduler::Unlink(ScheduledWork& w) {
  if (!w.owner) return;
  if (w.prev)
    w.prev->next = w.next;
  else
    w.owner->work_ = w.next;
  if (w.next) w.next->prev = w.prev;
  w.owner = nullptr;
  w.prev = w.next = nullptr;
}

// ---- sequences ----

SequenceId Scheduler::Start(Component* owner, TimedSequence seq) {
  if (!seq.valid()) return 0;
  Seq* p;
  if (!freeSlots_.empty()) {
    p = slots_[freeSlots_.back()].get();
    freeSlots_.pop_back();
  } else {
    slots_.push_back(std::make_unique<Seq>());
    p = slots_.back().get();
    p->slot = static_cast<uint32_t>(slots_.size() - 1);
  }
  uint32_t slot = p->slot, uses = p->uses + 1;
  *p = Seq{};
  p->slot = slot;
  p->uses = uses;
  p->id = (static_cast<SequenceId>(uses) << 32) | slot;
  p->order = nextSeq_++;
  p->h = seq.release();
  SequenceId id = p->id;
  Link(*p, owner);
  ++liveSeqs_;
  ResumeOne(*p);  // the first step runs at once
  return id;
}

SequenceId Scheduler::StartNested(TimedSequence::Handle inner) {
  if (running_.empty() || !running_.back()->owner) {
    inner.destroy();
    return 0;
  }
  return Start(running_.back()->owner, TimedSequence(inner));
}

Scheduler::Seq* Scheduler::FindSeq(SequenceId id) const {
  auto slot = static_cast<uint32_t>(id);
  if (!id || slot >= slots_.size()) return nullptr;
  Seq* s = slots_[slot].get();
  return s->id == id ? s : nullptr;
}

bool Scheduler::Alive(SequenceId id) const {
  Seq* s = FindSeq(id);
  return s && !s->ended;
}

void Scheduler::Finish(Seq& s) {
  if (s.ended) return;
  s.ended = true;
  Unlink(s);
  --liveSeqs_;
  if (s.held) ++deadQueued_;
  // A frame that is running is destroyed when it next suspends (in ResumeOne).
  if (!s.running && s.h) {
    s.h.destroy();
    s.h = {};
  }
}

void Scheduler::Free(Seq* s) {
  if (s->h) s->h.destroy();
  s->h = {};
  s->id = 0;
  freeSlots_.push_back(s->slot);
}

void Scheduler::Queue(Seq& s) {
  s.held = true;
  const WaitState& w = s.h.promise().wait;
  if (w.kind == WaitState::Kind::Scaled) {
    scaledWaits_.push_back({w.target, &s});
    std::push_heap(scaledWaits_.begin(), scaledWaits_.end());
  } else if (w.kind == WaitState::Kind::Real) {
    realWaits_.push_back({w.target, &s});
    std::push_heap(realWaits_.begin(), realWaits_.end());
  } else {
    frameWaits_.push_back(&s);
  }
}

void Scheduler::Stop(SequenceId id) {
  if (Seq* s = FindSeq(id)) Finish(*s);
}

void Scheduler::StopAll(const Component* owner) {
  for (ScheduledWork* w = owner->work_; w;) {
    ScheduledWork* next = w->next;
    if (!w->isCall) Finish(static_cast<Seq&>(*w));
    w = next;
  }
}

int Scheduler::Count(const Component* owner) const {
  int n = 0;
  for (const ScheduledWork* w = owner->work_; w; w = w->next) n += !w->isCall;
  return n;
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

// Runs one step of a sequence that nothing holds, then queues it for its wait or frees it.
void Scheduler::ResumeOne(Seq& s) {
  Component* owner = s.owner;
  s.running = true;
  running_.push_back(&s);
  s.h.resume();
  running_.pop_back();
  s.running = false;
  if (auto err = s.h.promise().error) {
    s.h.promise().error = nullptr;
    engine_.Guard(owner, "a timed sequence", [&] { std::rethrow_exception(err); });
    Finish(s);
  }
  if (s.h.done()) Finish(s);
  if (s.ended)
    Free(&s);
  else
    Queue(s);
}

void Scheduler::ResumeSequences() {
  size_t queued = scaledWaits_.size() + realWaits_.size() + frameWaits_.size() + calls_.size();
  if (deadQueued_ > 64 && deadQueued_ * 2 > queued) Compact();
  auto takeDue = [this](std::vector<Timed<Seq>>& heap, double now) {
    while (!heap.empty() && heap.front().target <= now) {
      std::pop_heap(heap.begin(), heap.end());
      dueSeqs_.push_back(heap.back().entry);
      heap.pop_back();
    }
  };
  dueSeqs_.clear();
  takeDue(scaledWaits_, engine_.time() + kTimeEps);
  takeDue(realWaits_, engine_.realtime() + kTimeEps);
  dueSeqs_.insert(dueSeqs_.end(), frameWaits_.begin(), frameWaits_.end());
  frameWaits_.clear();
  // In the order they were started; sequences started during this step wait for the next one.
  auto byStart = [](const Seq* a, const Seq* b) { return a->order < b->order; };
  if (!std::is_sorted(dueSeqs_.begin(), dueSeqs_.end(), byStart))
    std::sort(dueSeqs_.begin(), dueSeqs_.end(), byStart);
  for (size_t i = 0; i < dueSeqs_.size(); ++i) {
    Seq* s = dueSeqs_[i];
    s->held = false;
    if (s->ended) {
      --deadQueued_;
      Free(s);
    } else if (!s->owner) {  // the owner went without telling us
      Finish(*s);
      Free(s);
    } else if (Ready(*s)) {
      ResumeOne(*s);
    } else if (s->ended) {
      Free(s);
    } else {
      Queue(*s);
    }
  }
  dueSeqs_.clear();
}

// ---- delayed calls ----

void Scheduler::Invoke(Component* owner, std::string op, double delay, double rate) {
  auto* c = new Call;
  c->isCall = true;
  c->op = std::move(op);
  c->target = engine_.time() + std::max(0.0, delay);
  c->rate = rate;
  c->order = nextCall_++;
  Link(*c, owner);
  ++liveCalls_;
  calls_.push_back({c->target, c});
  std::push_heap(calls_.begin(), calls_.end());
}

void Scheduler::EndCall(Call& c) {
  if (c.ended) return;
  c.ended = true;
  Unlink(c);
  --liveCalls_;
  ++deadQueued_;
}

void Scheduler::Cancel(const Component* owner, std::string_view op) {
  for (ScheduledWork* w = owner->work_; w;) {
    ScheduledWork* next = w->next;
    if (w->isCall) {
      auto& c = static_cast<Call&>(*w);
      if (op.empty() || c.op == op) EndCall(c);
    }
    w = next;
  }
}

bool Scheduler::IsInvoking(const Component* owner, std::string_view op) const {
  for (const ScheduledWork* w = owner->work_; w; w = w->next)
    if (w->isCall && (op.empty() || static_cast<const Call*>(w)->op == op)) return true;
  return false;
}

void Scheduler::RunDelayedCalls() {
  double now = engine_.time() + kTimeEps;
  dueCalls_.clear();
  while (!calls_.empty() && calls_.front().target <= now) {
    std::pop_heap(calls_.begin(), calls_.end());
    dueCalls_.push_back(calls_.back().entry);
    calls_.pop_back();
  }
  // In the order they were scheduled; a repeating call keeps its first place.
  auto byOrder = [](const Call* a, const Call* b) { return a->order < b->order; };
  if (!std::is_sorted(dueCalls_.begin(), dueCalls_.end(), byOrder))
    std::sort(dueCalls_.begin(), dueCalls_.end(), byOrder);
  for (size_t i = 0; i < dueCalls_.size(); ++i) {
    Call* c = dueCalls_[i];
    if (!c->ended && !c->owner) EndCall(*c);  // the owner went without telling us
    if (!c->ended) {
      Component* owner = c->owner;
      if (c->rate > 0)
        c->target += c->rate;
      else
        EndCall(*c);
      // The call may cancel itself: it stays allocated until it returns.
      engine_.Guard(owner, "a delayed call", [&] {
        if (!TypeRegistry::Call(owner, c->op)) EndCall(*c);
      });
    }
    if (c->ended) {
      --deadQueued_;
      delete c;
    } else {
      calls_.push_back({c->target, c});
      std::push_heap(calls_.begin(), calls_.end());
    }
  }
  dueCalls_.clear();
}

// ---- forgetting ----

void Scheduler::Forget(const Component* owner) {
  for (ScheduledWork* w = owner->work_; w;) {
    ScheduledWork* next = w->next;
    if (w->isCall)
      EndCall(static_cast<Call&>(*w));
    else
      Finish(static_cast<Seq&>(*w));
    w = next;
  }
}

// Drops ended entries from the queues once they are the greater part, in one pass.
void Scheduler::Compact() {
  auto drop = [this](Seq* s) {
    if (!s->ended) return false;
    s->held = false;
    Free(s);
    return true;
  };
  std::erase_if(scaledWaits_, [&](const Timed<Seq>& t) { return drop(t.entry); });
  std::erase_if(realWaits_, [&](const Timed<Seq>& t) { return drop(t.entry); });
  std::erase_if(frameWaits_, drop);
  std::make_heap(scaledWaits_.begin(), scaledWaits_.end());
  std::make_heap(realWaits_.begin(), realWaits_.end());
  std::erase_if(calls_, [](auto& t) {
    if (!t.entry->ended) return false;
    delete t.entry;
    return true;
  });
  std::make_heap(calls_.begin(), calls_.end());
  deadQueued_ = 0;
}

}  // namespace wh
