/*
 * Checks how coroutine sequences and named delayed calls follow the engine's clocks, and what
 * stopping, deactivating or destroying their component does to them. Small components record what
 * happened in public members; a test starts a sequence or schedules a call, advances the engine
 * with Frames or Seconds, then reads those members. Times recorded by delayed calls are compared
 * within 1/60 s, the length of one frame.
 */
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

// Records when its sequences and delayed calls run.
class Timer : public Component {
 public:
  std::vector<double> fired;
  bool done = false;
  int ticks = 0;
  void Tick() { fired.push_back(engine().time()); }
  void Count() { ++ticks; }
  TimedSequence WaitScaled(float s) {
    co_await Wait(s);
    done = true;
  }
  TimedSequence WaitRealtime(float s) {
    co_await WaitReal(s);
    done = true;
  }
  TimedSequence Forever() {
    while (true) {
      co_await NextFrame();
      ++ticks;
    }
  }
  TimedSequence Inner() {
    co_await Wait(1);
    fired.push_back(engine().time());
  }
  TimedSequence Outer() {
    co_await Inner();
    done = true;
  }
};

// The strings given to Invoke, InvokeRepeating and CancelInvoke in the tests must match the names
// registered here.
WH_COMPONENT(Timer) {
  t.Op("Tick", &Timer::Tick).Op("Count", &Timer::Count);
}

class TimingTest : public EngineTest {
 protected:
  // Runs while the fixture is constructed, after the EngineTest base; gtest builds a new fixture
  // per test, so no counts carry over.
  Timer* timer = Make("timer")->AddComponent<Timer>();
};

TEST_F(TimingTest, ScaledWaitHoldsAtTimeScaleZero) {
  timer->StartSequence(timer->WaitScaled(3));
  Seconds(1);
  engine->timeScale = 0;
  Seconds(10);
  EXPECT_FALSE(timer->done);
  engine->timeScale = 1;
  // Game time reaches 1 + 0 + 1.9 = 2.9 s, just short of 3; the next 0.2 s carries it past.
  Seconds(1.9f);
  EXPECT_FALSE(timer->done);
  Seconds(0.2f);
  EXPECT_TRUE(timer->done);
}

TEST_F(TimingTest, RealTimeWaitFinishesAtTimeScaleZero) {
  engine->timeScale = 0;
  timer->StartSequence(timer->WaitRealtime(2));
  Seconds(2.05f);
  EXPECT_TRUE(timer->done);
}

TEST_F(TimingTest, DeactivationEndsSequencesButNotDelayedCalls) {
  timer->StartSequence(timer->Forever());
  timer->InvokeRepeating("Count", 0, 0.5f);
  Frames(2);
  timer->gameObject()->SetActive(false);
  EXPECT_EQ(timer->runningSequences(), 0);
  // Forever and Count both raise ticks. The sequence has already ended here, so growth from this
  // point comes from the repeating call alone.
  int before = timer->ticks;
  Seconds(2);
  EXPECT_GE(timer->ticks - before, 3);  // the repeating call went on
  timer->gameObject()->SetActive(true);
  Frames(3);
  EXPECT_EQ(timer->runningSequences(), 0);  // ended, not paused
}

TEST_F(TimingTest, RepeatingDelayedCallFiresAt15Then55Then95) {
  timer->InvokeRepeating("Tick", 15, 40);
  Seconds(100);
  // The next call would be due at 135 s, beyond the 100 s run.
  ASSERT_EQ(timer->fired.size(), 3u);
  EXPECT_NEAR(timer->fired[0], 15, 1.0 / 60);
  EXPECT_NEAR(timer->fired[1], 55, 1.0 / 60);
  EXPECT_NEAR(timer->fired[2], 95, 1.0 / 60);
}

TEST_F(TimingTest, CancelByNameAndQuery) {
  timer->Invoke("Tick", 1);
  timer->Invoke("Count", 1);
  EXPECT_TRUE(timer->IsInvoking("Tick"));
  timer->CancelInvoke("Tick");
  EXPECT_FALSE(timer->IsInvoking("Tick"));
  EXPECT_TRUE(timer->IsInvoking("Count"));
  Seconds(2);
  EXPECT_TRUE(timer->fired.empty());
  EXPECT_EQ(timer->ticks, 1);
  EXPECT_FALSE(timer->IsInvoking());
}

TEST_F(TimingTest, StoppingOneComponentsSequencesLeavesAnothersRunning) {
  Timer* other = Make("other")->AddComponent<Timer>();
  timer->StartSequence(timer->Forever());
  other->StartSequence(other->Forever());
  Frames(2);
  timer->StopAllSequences();
  Frames(5);
  EXPECT_EQ(timer->runningSequences(), 0);
  EXPECT_EQ(other->runningSequences(), 1);
  // The stopped timer's count froze after the first two frames, while the other went on through
  // five more.
  EXPECT_GT(other->ticks, timer->ticks);
}

TEST_F(TimingTest, AwaitedSequenceRunsToItsEndFirst) {
  timer->StartSequence(timer->Outer());
  Seconds(0.9f);
  EXPECT_FALSE(timer->done);
  Seconds(0.2f);
  EXPECT_TRUE(timer->done);
  ASSERT_EQ(timer->fired.size(), 1u);
  EXPECT_NEAR(timer->fired[0], 1, 1.0 / 60);
}

TEST_F(TimingTest, NoFrameOfADestroyedComponentResumes) {
  timer->StartSequence(timer->Forever());
  timer->Invoke("Count", 0.5f);
  Frames(1);
  engine->Destroy(timer->gameObject());
  Frames(1);
  EXPECT_EQ(engine->scheduler().sequenceCount(), 0u);
  EXPECT_EQ(engine->scheduler().delayedCount(), 0u);
  Seconds(1);  // nothing left to resume; ASan would flag a resumed freed frame
}

// A sequence that stops its own component's sequences mid-step ends cleanly.
class SelfStopper : public Component {
 public:
  int steps = 0;
  TimedSequence Run() {
    ++steps;
    co_await NextFrame();
    ++steps;
    // The body is still executing during this call, so its coroutine frame must survive until the
    // co_await below suspends it.
    StopAllSequences();
    co_await NextFrame();
    ++steps;  // never reached
  }
};

TEST_F(TimingTest, SequenceStoppingItselfEndsAtItsNextWait) {
  auto* s = Make("s")->AddComponent<SelfStopper>();
  s->StartSequence(s->Run());
  Frames(4);
  EXPECT_EQ(s->steps, 2);
  EXPECT_EQ(s->runningSequences(), 0);
}

TEST_F(TimingTest, TimeScaleScalesDeltaTimeAndFrameCountCounts) {
  engine->timeScale = 0.5f;
  Frames(60);
  // 60 frames of 1/60 s at scale 0.5 make 0.5 s of game time but 1 s of real time.
  EXPECT_NEAR(engine->time(), 0.5, 1e-4);
  EXPECT_NEAR(engine->realtime(), 1.0, 1e-4);
  EXPECT_NEAR(engine->deltaTime(), 1.f / 120, 1e-6);
  EXPECT_EQ(engine->frameCount(), 60);
}

}  // namespace
}  // namespace wh::test

namespace wh::test {
namespace {

// Waits on a condition over a member, a local and a parameter of the sequence.
class Waiter : public Component {
 public:
  bool open = false, done = false;
  TimedSequence UntilOpen(std::string why) {
    int polls = 0;
    // The captured references stay valid across frames because why, taken by value, and polls live
    // in the coroutine frame. A reference parameter could dangle once the caller's temporary
    // string is gone.
    co_await WaitUntil([this, &why, &polls] {
      ++polls;
      return open && why == "door";
    });
    // True only if the condition was evaluated more than once, so a wait that passed on its first
    // poll would leave done false.
    done = polls > 1;
  }
};

TEST_F(EngineTest, WaitUntilWithCapturesHoldsUntilTheConditionIsTrue) {
  auto* w = Make("w")->AddComponent<Waiter>();
  w->StartSequence(w->UntilOpen("door"));
  Frames(5);
  EXPECT_FALSE(w->done);
  w->open = true;
  Frames(2);
  EXPECT_TRUE(w->done);
}

}  // namespace
}  // namespace wh::test
