// Tweens: paths, easing, loops, play and kill.
#include "platform/animation/tween_animation.h"
#include "probe.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

TEST(Ease, CurvesMeetTheirEndsAndShapes) {
  // `half` is the expected value at 0.5: InQuad gives 0.5 * 0.5 = 0.25 and OutQuad mirrors it, 1 -
  // 0.25 = 0.75.
  struct Case {
    TweenEase ease;
    float half;
  } cases[] = {{TweenEase::Linear, 0.5f},
               {TweenEase::InQuad, 0.25f},
               {TweenEase::OutQuad, 0.75f},
               {TweenEase::InOutQuad, 0.5f},
               {TweenEase::InSine, 1 - std::cos(kPi / 4)},
               {TweenEase::OutSine, std::sin(kPi / 4)},
               {TweenEase::InOutSine, 0.5f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ApplyEase(c.ease, 0), 0);
    EXPECT_NEAR(ApplyEase(c.ease, 1), 1, 1e-6);
    EXPECT_NEAR(ApplyEase(c.ease, 0.5f), c.half, 1e-5);
  }
  // InOutQuad and Linear both give 0.5 halfway. At a quarter they differ: 2 * 0.25 * 0.25 = 0.125.
  EXPECT_NEAR(ApplyEase(TweenEase::InOutQuad, 0.25f), 0.125f, 1e-6);
}

class TweenTest : public EngineTest {
 protected:
  GameObject* cage = Make("Cage");
  TweenAnimation* tween = nullptr;
  // The cage stays active, so the component is live as soon as it is added. Settings made on the
  // returned pointer before the next frame still count.
  TweenAnimation* Build(TweenKind kind, std::vector<Vec3> points, float duration) {
    tween = cage->AddComponent<TweenAnimation>();
    tween->kind = kind;
    tween->points = std::move(points);
    tween->duration = duration;
    return tween;
  }
};

TEST_F(TweenTest, MovesThroughItsPointsAndAutoPlays) {
  // Two legs of equal length share the 2 s, one second each: first along x, then along z.
  Build(TweenKind::Move, {{1, 0, 0}, {1, 0, 1}}, 2);
  Frames(1);  // starts with the component
  Frames(60);
  EXPECT_NEAR(cage->transform.localPosition().x, 1, 1e-3);
  EXPECT_NEAR(cage->transform.localPosition().z, 0, 1e-3);
  Frames(30);
  EXPECT_NEAR(cage->transform.localPosition().z, 0.5, 1e-3);
  Frames(60);
  EXPECT_FALSE(tween->isPlaying());
  EXPECT_EQ(cage->transform.localPosition(), Vec3(1, 0, 1));
}

TEST_F(TweenTest, RotatesAndScalesWithEasing) {
  Build(TweenKind::Rotate, {{0, 90, 0}}, 1)->ease = TweenEase::InQuad;
  GameObject* box = Make("Box");
  auto* grow = box->AddComponent<TweenAnimation>();
  grow->kind = TweenKind::Scale;
  grow->points = {{2, 2, 2}};
  grow->ease = TweenEase::OutSine;
  Frames(1);
  // Halfway through: the rotation has done a quarter of 90 degrees, 22.5, and the scale has gone
  // from 1 to about 1.707. `grow` relies on the default duration.
  Frames(30);
  EXPECT_NEAR(cage->transform.localEulerAngles().y, 90 * 0.25f, 0.05);
  EXPECT_NEAR(box->transform.localScale().x, 1 + std::sin(kPi / 4), 1e-3);
}

TEST_F(TweenTest, LoopsRestartOrYoyo) {
  Build(TweenKind::Move, {{0, 2, 0}}, 1);
  tween->relative = true;
  tween->loops = -1;
  tween->loopType = TweenLoop::Yoyo;
  // Set after Build() but before the first frame, so the tween starts from here. Being relative,
  // it runs to (5, 2, 0) and leaves x at 5.
  cage->transform.SetLocalPosition({5, 0, 0});
  Frames(1);
  Frames(90);  // second loop, halfway back
  EXPECT_NEAR(cage->transform.localPosition().y, 1, 1e-3);
  EXPECT_NEAR(cage->transform.localPosition().x, 5, 1e-6);
  // Ten more loops and still playing: -1 loops without end.
  Frames(600);
  EXPECT_TRUE(tween->isPlaying());

  GameObject* o = Make("Twice");
  auto* twice = o->AddComponent<TweenAnimation>();
  // Kind and duration keep their defaults, which the checks take as a move of 1 s per loop.
  twice->points = {{0, 0, 1}};
  twice->loops = 2;
  Frames(1);
  Frames(90);
  EXPECT_NEAR(o->transform.localPosition().z, 0.5, 1e-3) << "restart: from the start again";
  Frames(30);
  EXPECT_FALSE(twice->isPlaying());
  EXPECT_FLOAT_EQ(o->transform.localPosition().z, 1);
}

TEST_F(TweenTest, KillStopsWhereItIsAndPlayStartsAgain) {
  Build(TweenKind::Move, {{0, 0, 4}}, 4)->autoPlay = false;
  Frames(60);
  EXPECT_FALSE(tween->isPlaying());
  EXPECT_EQ(cage->transform.localPosition(), Vec3());
  ASSERT_TRUE(TypeRegistry::Call(tween, "DOPlay"));
  // One second of four: a quarter of the way to 4.
  Frames(60);
  EXPECT_NEAR(cage->transform.localPosition().z, 1, 1e-3);
  ASSERT_TRUE(TypeRegistry::Call(tween, "DOKill"));
  Frames(60);
  EXPECT_NEAR(cage->transform.localPosition().z, 1, 1e-3);
  tween->DOPlay();  // afresh, from where it stands: 1 -> 4 over 4 s
  // Two of the four seconds cover half of the remaining 3, so z is 1 + 1.5 = 2.5.
  Frames(120);
  EXPECT_NEAR(cage->transform.localPosition().z, 2.5, 1e-3);

  engine->timeScale = 0;
  Frames(60);
  EXPECT_NEAR(cage->transform.localPosition().z, 2.5, 1e-3) << "time scale 0 holds";
}

}  // namespace
}  // namespace wh::test
