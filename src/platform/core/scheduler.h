#pragma once
// Runs timed sequences and delayed calls of components. Entries run in the order they were
// scheduled; a component's entries end with it, so no frame of a destroyed component resumes.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/sequence.h"

namespace wh {

class Component;
class Engine;

class Scheduler {
 public:
  explicit Scheduler(Engine& e);
  ~Scheduler();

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
  // Entries still waiting (ended ones are removed at the next sequence step).
  size_t sequenceCount() const;
  size_t delayedCount() const;

 private:
  struct Seq;
  struct Call;
  void ResumeOne(Seq& s);
  bool Ready(Seq& s);
  void Finish(Seq& s);
  Seq* FindSeq(SequenceId id) const;

  Engine& engine_;
  std::vector<std::unique_ptr<Seq>> seqs_;
  std::vector<std::unique_ptr<Call>> calls_;
  std::vector<Seq*> running_;
  SequenceId nextId_ = 1;
  bool resuming_ = false;
  bool callsRunning_ = false;
};

}  // namespace wh
