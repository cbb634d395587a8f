#pragma once
// Runs timed sequences and delayed calls of components. Entries run in the order they were
// scheduled; a component's entries end with it, so no frame of a destroyed component resumes.
//
// A frame touches only the work that is due: delayed calls and sequences waiting on time sit in
// queues ordered by the time they wait for, and only sequences that wait for the next frame, a
// condition or another sequence are looked at every frame. Each component keeps a list of its
// own entries, so that stopping, cancelling and forgetting cost only what it has scheduled.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/sequence.h"

namespace wh {

class Component;
class Engine;

// An entry of the scheduler, linked into its owner's list while it is live.
struct ScheduledWork {
  Component* owner = nullptr;  // null once the owner is gone
  ScheduledWork* prev = nullptr;
  ScheduledWork* next = nullptr;
  bool ended = false;
  bool isCall = false;
  // Unlinks every entry of a component that is going away (its destructor).
  static void Orphan(ScheduledWork*& head);
};

class Scheduler {
 public:
  explicit Scheduler(Engine& e);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  SequenceId Start(Component* owner, TimedSequence seq);
  void Stop(SequenceId id);
  void StopAll(const Component* owner);
  int Count(const Component* owner) const;
  bool Alive(SequenceId id) const;
  // Resumes every sequence whose wait has ended (engine step 5, first half).
  void ResumeSequences();

  void Invoke(Component* owner, std::string op, double delay, double rate);
  void Cancel(const Component* owner, std::string_view op);  // empty op: all of owner's
  bool IsInvoking(const Component* owner, std::string_view op) const;
  // Runs every delayed call that is due (engine step 5, second half).
  void RunDelayedCalls();

  // Called when the owner is destroyed.
  void Forget(const Component* owner);

  // For the awaiter of a nested sequence: starts `inner` for the owner of the running sequence.
  SequenceId StartNested(TimedSequence::Handle inner);
  // Entries still waiting.
  size_t sequenceCount() const { return liveSeqs_; }
  size_t delayedCount() const { return liveCalls_; }

 private:
  struct Seq;
  struct Call;
  template <class T>
  struct Timed {
    double target;
    T* entry;
    bool operator<(const Timed& o) const { return target > o.target; }  // earliest on top
  };
  void ResumeOne(Seq& s);
  bool Ready(Seq& s);
  void Finish(Seq& s);
  void Queue(Seq& s);
  void Free(Seq* s);
  void EndCall(Call& c);
  void Link(ScheduledWork& w, Component* owner);
  static void Unlink(ScheduledWork& w);
  void Compact();
  Seq* FindSeq(SequenceId id) const;

  Engine& engine_;
  // Sequences by slot, reused once freed (an id holds the slot and its use count), so that
  // starting one allocates nothing in a steady scene.
  std::vector<std::unique_ptr<Seq>> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<Timed<Seq>> scaledWaits_, realWaits_;  // heaps
  std::vector<Seq*> frameWaits_;                     // looked at every frame
  std::vector<Seq*> dueSeqs_;                        // this step's, kept: no allocation per frame
  std::vector<Timed<Call>> calls_;                   // heap of every delayed call
  std::vector<Call*> dueCalls_;
  std::vector<Seq*> running_;
  unsigned long long nextSeq_ = 1;  // start order
  unsigned long long nextCall_ = 1;
  size_t liveSeqs_ = 0, liveCalls_ = 0;
  size_t deadQueued_ = 0;  // ended entries still in a queue, dropped when many
};

}  // namespace wh
