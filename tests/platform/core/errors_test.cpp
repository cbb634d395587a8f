/*
 * Checks that an error raised inside a component or an event listener is logged and contained, so
 * the rest of the frame or list still runs, and that references to destroyed objects read as
 * empty. The fixture tests build objects with Make, step the engine with Frames and count logged
 * errors with Errors. The last test uses bare Engine objects to check which of several live ones
 * is reported as current.
 */
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

class Faulty : public Component {
 public:
  Ref<GameObject> target;  // never assigned
  int reached = 0;
  void Update() override {
    ++reached;
    target->SetActive(false);  // raises: the reference is empty
    ++reached;                 // not reached
  }
};

class Counter : public Component {
 public:
  int updates = 0;
  void Update() override { ++updates; }
};

TEST_F(EngineTest, MissingReferenceIsOneErrorAndTheFrameGoesOn) {
  auto* before = Make("before")->AddComponent<Counter>();
  auto* faulty = Make("Broken")->AddComponent<Faulty>();
  // Counters on both sides of the broken object show that the fault stops neither its earlier nor
  // its later neighbour.
  auto* after = Make("after")->AddComponent<Counter>();
  Frames(1);
  EXPECT_EQ(Errors(), 1);
  ASSERT_FALSE(log->lines.empty());
  const std::string& line = log->lines.back().text;
  EXPECT_NE(line.find("Broken"), std::string::npos) << line;
  EXPECT_NE(line.find("Faulty"), std::string::npos) << line;
  EXPECT_NE(line.find("MissingReference"), std::string::npos) << line;
  EXPECT_EQ(faulty->reached, 1);  // what ran before the fault stays done
  EXPECT_EQ(before->updates, 1);
  EXPECT_EQ(after->updates, 1);
  Frames(1);
  EXPECT_EQ(after->updates, 2);
  // The fault is logged again on the second frame, so one error does not switch the component off.
  EXPECT_EQ(Errors(), 2);
}

TEST_F(EngineTest, HandleBecomesEmptyWhenItsTargetIsDestroyed) {
  GameObject* o = Make("o");
  auto* c = o->AddComponent<Counter>();
  Ref<GameObject> ro(o);
  Ref<Counter> rc(c);
  // Destruction waits for the frame, so the handle still reads as set right after this call, and
  // both handles are empty only once Frames(1) has run.
  engine->Destroy(o);
  EXPECT_TRUE(ro);
  Frames(1);
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rc);
  EXPECT_TRUE(rc == nullptr);
  EXPECT_THROW(rc->updates++, MissingReferenceError);
}

TEST_F(EngineTest, ErrorInEventListCallIsContained) {
  auto* faulty = Make("F")->AddComponent<Counter>();
  EventList ev;
  int ran = 0;
  ev.AddListener([&] { throw std::runtime_error("boom"); });
  ev.AddListener([&] { ++ran; });
  ev.calls.push_back({Ref<GameObject>(), "Counter", "Nothing"});
  ev.Invoke();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(Errors(), 2);  // the dead target and the throwing listener
  (void)faulty;
}

}  // namespace
}  // namespace wh::test

namespace wh::test {
namespace {

TEST(EngineCurrent, TheNewestLiveEngineIsCurrentWhateverOrderTheyEndIn) {
  auto a = std::make_unique<Engine>();
  auto b = std::make_unique<Engine>();
  EXPECT_EQ(Engine::current(), b.get());
  a.reset();  // the older one ends first
  EXPECT_EQ(Engine::current(), b.get());
  auto c = std::make_unique<Engine>();
  b.reset();
  EXPECT_EQ(Engine::current(), c.get());
  c.reset();
  EXPECT_EQ(Engine::current(), nullptr);
}

}  // namespace
}  // namespace wh::test
