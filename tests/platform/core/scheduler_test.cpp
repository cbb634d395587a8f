// Order and ending of delayed calls and sequences that fall due in the same frame, whatever
// their waits, and the forgetting of many destroyed components' work.
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

// Workers write here unchecked; SchedulerTest sets it for the length of a test.
std::vector<std::string>* gLog = nullptr;

class Worker : public Component {
 public:
  // Must be set before CancelOther runs, which uses it unchecked.
  Worker* other = nullptr;
  int repeats = 0;
  void Note(const std::string& s) { gLog->push_back(name() + "." + s); }
  void A() { Note("A"); }
  void B() { Note("B"); }
  void CancelOther() {
    Note("CancelOther");
    other->CancelInvoke("B");
  }
  // Schedules a call with no delay from inside a delayed call; it runs in the next frame, not the
  // current one.
  void Again() {
    Note("Again");
    Invoke("A", 0);
  }
  // Cancels its own repetition from within the third run.
  void Thrice() {
    Note("Thrice");
    if (++repeats == 3) CancelInvoke("Thrice");
  }
  // The tag is taken by value because the coroutine goes on after the caller's expression has
  // ended; a reference would dangle after the wait.
  TimedSequence Scaled(float s, std::string tag) {
    co_await Wait(s);
    Note(tag);
  }
  TimedSequence Real(float s, std::string tag) {
    co_await WaitReal(s);
    Note(tag);
  }
  TimedSequence Frame(std::string tag) {
    co_await NextFrame();
    Note(tag);
  }
  // The id is read only after the wait, so the caller may fill it in after starting this sequence.
  TimedSequence StopThen(SequenceId* victim, float s) {
    co_await Wait(s);
    Note("stopper");
    StopSequence(*victim);
  }
};
WH_COMPONENT(Worker) {
  // Invoke and CancelInvoke find the methods by these names.
  t.Op("A", &Worker::A)
      .Op("B", &Worker::B)
      .Op("CancelOther", &Worker::CancelOther)
      .Op("Again", &Worker::Again)
      .Op("Thrice", &Worker::Thrice);
}

class SchedulerTest : public EngineTest {
 protected:
  SchedulerTest() { gLog = &log_; }
  ~SchedulerTest() override { gLog = nullptr; }
  Worker* Add(const std::string& name) { return Make(name)->AddComponent<Worker>(); }
  std::vector<std::string> log_;
  using Lines = std::vector<std::string>;
};

TEST_F(SchedulerTest, WorkDueInOneFrameRunsInTheOrderItWasScheduled) {
  Worker* p = Add("p");
  Worker* q = Add("q");
  Frames(1);
  // Later targets scheduled first; one long frame makes all of them due at once.
  p->Invoke("A", 0.5f);
  q->Invoke("B", 0.1f);
  p->InvokeRepeating("B", 0.05f, 10);
  p->StartSequence(p->Scaled(0.5f, "scaled"));
  q->StartSequence(q->Frame("frame"));
  p->StartSequence(p->Real(0.2f, "real"));
  q->StartSequence(q->Scaled(0.1f, "scaled"));
  engine->Frame(1.f);
  // Sequences run before delayed calls, and each group keeps its scheduling order: "p.A" with a
  // wait of 0.5 comes before "q.B" with 0.1. The repeating "B" appears once, as its next run is 10
  // seconds off.
  EXPECT_EQ(log_, (Lines{"p.scaled", "q.frame", "p.real", "q.scaled", "p.A", "q.B", "p.B"}));
}

TEST_F(SchedulerTest, WorkEndedByEarlierWorkOfTheSameFrameDoesNotRun) {
  Worker* p = Add("p");
  Worker* q = Add("q");
  p->other = q;
  Frames(1);
  p->Invoke("CancelOther", 0.5f);
  q->Invoke("B", 0.1f);
  SequenceId victim = 0;
  p->StartSequence(p->StopThen(&victim, 0.5f));
  // Started after its stopper but before the frame, so the id is valid when the stopper reads it.
  victim = q->StartSequence(q->Scaled(0.1f, "victim"));
  engine->Frame(1.f);
  // Both victims had the shorter waits, yet were scheduled later and so are ended before their
  // turn.
  EXPECT_EQ(log_, (Lines{"p.stopper", "p.CancelOther"}));
  EXPECT_FALSE(q->IsInvoking());
  EXPECT_EQ(q->runningSequences(), 0);
}

TEST_F(SchedulerTest, RepeatingAndSelfSchedulingCallsRunOncePerFrame) {
  Worker* p = Add("p");
  p->InvokeRepeating("Thrice", 0, 0.001f);  // due many times a frame, runs once a frame
  p->Invoke("Again", 0);
  Frames(1);
  EXPECT_EQ(log_, (Lines{"p.Thrice", "p.Again"}));
  Frames(3);
  // Frame two adds "Thrice" and the "A" scheduled by "Again", frame three the last "Thrice", and
  // frame four nothing.
  EXPECT_EQ(log_, (Lines{"p.Thrice", "p.Again", "p.Thrice", "p.A", "p.Thrice"}));
  EXPECT_FALSE(p->IsInvoking());
}

TEST_F(SchedulerTest, DestroyingManyComponentsForgetsTheirWorkAndKeepsTheOthers) {
  std::vector<Worker*> workers;
  for (int i = 0; i < 300; ++i) {
    Worker* w = Add("w" + std::to_string(i));
    w->Invoke("A", 1);
    w->StartSequence(w->Scaled(1, "S"));
    w->StartSequence(w->Frame("F"));
    workers.push_back(w);
  }
  EXPECT_EQ(engine->scheduler().sequenceCount(), 600u);
  EXPECT_EQ(engine->scheduler().delayedCount(), 300u);
  Frames(1);  // the frame waits end
  EXPECT_EQ(engine->scheduler().sequenceCount(), 300u);
  // Two in three go: most queued entries are then dead, and are dropped in one pass.
  for (int i = 0; i < 300; ++i)
    if (i % 3 != 0) engine->Destroy(workers[i]->gameObject());
  Frames(1);
  EXPECT_EQ(engine->scheduler().delayedCount(), 100u);
  EXPECT_EQ(engine->scheduler().sequenceCount(), 100u);
  Seconds(1.5f);
  std::vector<int> runs(300);
  // Takes the worker's number from a line: in "w12.S" the dot is at 3, so two characters from
  // position 1 give "12".
  for (auto& line : log_) ++runs[std::stoi(line.substr(1, line.find('.') - 1))];
  // Survivors logged "F", "S" and "A"; the destroyed ones got only "F", in the frame before they
  // went.
  for (int i = 0; i < 300; ++i) EXPECT_EQ(runs[i], i % 3 == 0 ? 3 : 1) << "w" << i;
  EXPECT_EQ(engine->scheduler().sequenceCount(), 0u);
  EXPECT_EQ(engine->scheduler().delayedCount(), 0u);
}

// Cancelling matches both owner and name: "B" of the same worker and "A" of the other still run.
TEST_F(SchedulerTest, CancelByNameLeavesOtherNamesAndOwners) {
  Worker* p = Add("p");
  Worker* q = Add("q");
  p->Invoke("A", 0.5f);
  p->Invoke("B", 0.5f);
  q->Invoke("A", 0.5f);
  p->CancelInvoke("A");
  EXPECT_FALSE(p->IsInvoking("A"));
  EXPECT_TRUE(p->IsInvoking("B"));
  EXPECT_TRUE(q->IsInvoking("A"));
  Seconds(1);
  EXPECT_EQ(log_, (Lines{"p.B", "q.A"}));
}

}  // namespace
}  // namespace wh::test
