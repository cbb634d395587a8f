/*
 * Pins down the conventions of the rotation and number helpers: angles in degrees, positive pitch
 * looking down, positive yaw turning right, Euler angles read back from 0 up to but not including
 * 360, and halves rounded to even. Rotation checks form a table of named cases whose lambdas hold
 * the assertions. Number and random checks are plain tests.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/math.h"
#include "platform/core/random.h"

namespace wh {
namespace {

// Compares each component on its own. The default tolerance suits unit vectors; callers comparing
// angles in degrees pass a wider one.
void ExpectVec(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct RotationCase;
void PrintTo(const RotationCase& c, std::ostream* os);
struct RotationCase {
  const char* name;
  std::function<void()> check;
};
void PrintTo(const RotationCase& c, std::ostream* os) {
  *os << c.name;
}

class RotationTest : public ::testing::TestWithParam<RotationCase> {};
TEST_P(RotationTest, Holds) {
  GetParam().check();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RotationTest,
    ::testing::Values(
        RotationCase{"PositivePitchLooksDown",
                     [] { EXPECT_LT((Euler(30, 0, 0) * Vec3::forward()).y, -0.49f); }},
        RotationCase{"PositiveYawTurnsRight",
                     [] {
                       ExpectVec(Euler(0, 90, 0) * Vec3::forward(), {1, 0, 0});
                     }},
        RotationCase{"EulerReadsBackInZeroTo360",
                     [] {
                       Vec3 e = Euler(-10, -90, -5).eulerAngles();
                       // Negative angles come back with 360 added: -10 gives 350, -90 gives 270
                       // and -5 gives 355.
                       ExpectVec(e, {350, 270, 355}, 1e-2f);
                       for (float a : {e.x, e.y, e.z}) {
                         EXPECT_GE(a, 0);
                         EXPECT_LT(a, 360);
                       }
                     }},
        RotationCase{"EulerRoundTripsRollPitchYaw",
                     [] {
                       ExpectVec(Euler(20, 130, 40).eulerAngles(), {20, 130, 40}, 1e-2f);
                     }},
        RotationCase{"LookRotationFacesTheDirection",
                     [] {
                       Quat q = LookRotation({1, 0, 1});
                       ExpectVec(q * Vec3::forward(), Vec3{1, 0, 1}.normalized());
                       EXPECT_NEAR(q.eulerAngles().y, 45, 1e-3);
                       // Straight down is parallel to the vertical axis, where yaw has no meaning,
                       // yet the forward direction must still come out right.
                       ExpectVec(LookRotation({0, -1, 0}) * Vec3::forward(), {0, -1, 0});
                     }},
        RotationCase{"RotateTowardsByAtMostN",
                     [] {
                       Quat r = RotateTowards(Quat::identity(), Euler(0, 90, 0), 30);
                       EXPECT_NEAR(r.eulerAngles().y, 30, 1e-2);
                       // From 30 degrees only 60 remain to the target, less than the 200 allowed,
                       // so the turn must stop there and not swing past.
                       EXPECT_NEAR(Angle(RotateTowards(r, Euler(0, 90, 0), 200), Euler(0, 90, 0)),
                                   0, 1e-2);
                     }},
        RotationCase{"AngleBetweenRotations",
                     [] {
                       EXPECT_NEAR(Angle(Euler(0, 10, 0), Euler(0, 100, 0)), 90, 1e-2);
                       // The shorter way round counts: 270 degrees one way is 90 the other.
                       EXPECT_NEAR(Angle(Euler(0, 0, 0), Euler(0, 270, 0)), 90, 1e-2);
                       EXPECT_NEAR(Angle(Vec3::forward(), Vec3::up()), 90, 1e-3);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Numbers, RoundHalfToEvenAndClampedLerp) {
  struct {
    float in;
    int out;
  } cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {2.6f, 3}, {-2.4f, -2}};
  // A half goes to its even neighbour, so 1.5 and 2.5 both give 2; rounding halves away from zero
  // would turn 2.5 into 3.
  for (auto c : cases) EXPECT_EQ(RoundHalfToEven(c.in), c.out) << c.in;
  EXPECT_FLOAT_EQ(LerpF(0, 10, 2), 10);
  EXPECT_FLOAT_EQ(LerpF(0, 10, -1), 0);
  // The way from 350 to 10 leads through 360 and is 20 degrees, not -340.
  EXPECT_NEAR(DeltaAngle(350, 10), 20, 1e-4);
}

TEST(Numbers, SeededRandomRepeatsAndStaysInRange) {
  Random::Seed(7);
  std::vector<int> a;
  for (int i = 0; i < 50; ++i) a.push_back(Random::Range(1, 4));
  Random::Seed(7);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(1, 4), a[i]);
  for (int v : a) {
    EXPECT_GE(v, 1);
    EXPECT_LT(v, 4);  // max excluded
  }
  // With equal bounds the excluded maximum leaves nothing to draw from, and the bound itself comes
  // back.
  EXPECT_EQ(Random::Range(5, 5), 5);
}

}  // namespace
}  // namespace wh
