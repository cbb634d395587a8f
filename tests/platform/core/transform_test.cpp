// World poses are kept on each transform and worked out again only after a change up the chain:
// whatever is changed, and wherever, a read afterwards must give what a walk up the chain from
// the local values gives, and the version of every transform below the change must move.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/game_object.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

struct Pose {
  Vec3 position, scale;
  Quat rotation;
};

// The world pose from the local values alone, walking up the chain on every call.
Pose Walk(const Transform& t) {
  const Transform* p = t.parent();
  if (!p) return {t.localPosition(), t.localScale(), t.localRotation()};
  Pose up = Walk(*p);
  return {up.position + up.rotation * Scale(up.scale, t.localPosition()),
          Scale(up.scale, t.localScale()), up.rotation * t.localRotation()};
}

class TransformCacheTest : public EngineTest {
 public:
  // Root > Arm > Hand > Finger, turned and scaled at each level, and a second root with a child.
  void SetUp() override {
    root = Make("Root");
    arm = Make("Arm", root);
    hand = Make("Hand", arm);
    finger = Make("Finger", hand);
    other = Make("Other");
    otherChild = Make("OtherChild", other);
    root->transform.SetLocalPosition({1, 2, 3});
    root->transform.SetLocalEulerAngles({0, 30, 0});
    root->transform.SetLocalScale({2, 2, 2});
    arm->transform.SetLocalPosition({0.5f, 0, 1});
    arm->transform.SetLocalEulerAngles({10, 0, 20});
    hand->transform.SetLocalPosition({0, 1, 0});
    hand->transform.SetLocalScale({1, 0.5f, 1.5f});
    finger->transform.SetLocalPosition({0.1f, 0.2f, 0.3f});
    finger->transform.SetLocalEulerAngles({0, 0, 45});
    other->transform.SetLocalPosition({-4, 0, 2});
    other->transform.SetLocalEulerAngles({0, -60, 0});
    otherChild->transform.SetLocalPosition({0, 0, 1});
  }
  GameObject *root, *arm, *hand, *finger, *other, *otherChild;
};

void ExpectCurrent(const GameObject* o, const std::string& edit) {
  Pose want = Walk(o->transform);
  // Equal to the last bit: replays and state hashes depend on it.
  EXPECT_TRUE(o->transform.position() == want.position) << o->name << " after " << edit;
  EXPECT_TRUE(o->transform.rotation() == want.rotation) << o->name << " after " << edit;
  EXPECT_TRUE(o->transform.lossyScale() == want.scale) << o->name << " after " << edit;
}

TEST_F(TransformCacheTest, ReadsAfterAnyChangeUpTheChainAreCurrent) {
  struct Case {
    const char* edit;
    std::function<void(TransformCacheTest&)> apply;
    bool fingerMoves;  // the change lies on the finger's chain
  };
  const Case cases[] = {
      {"root local position",
       [](auto& f) {
         f.root->transform.SetLocalPosition({5, 0, 0});
       },
       true},
      {"root rotation",
       [](auto& f) {
         f.root->transform.SetEulerAngles({0, 90, 10});
       },
       true},
      {"root scale",
       [](auto& f) {
         f.root->transform.SetLocalScale({1, 3, 1});
       },
       true},
      {"arm turned about its own axes",
       [](auto& f) {
         f.arm->transform.Rotate({0, 15, 0});
       },
       true},
      {"arm turned about the world's",
       [](auto& f) {
         f.arm->transform.Rotate({5, 0, 0}, true);
       },
       true},
      {"arm turned about an axis",
       [](auto& f) {
         f.arm->transform.Rotate({0, 1, 0}, 33.f);
       },
       true},
      {"hand placed in the world",
       [](auto& f) {
         f.hand->transform.SetPosition({0, 4, 0});
       },
       true},
      {"hand moved along its axes",
       [](auto& f) {
         f.hand->transform.Translate({0, 0, 1});
       },
       true},
      {"hand looks at a point",
       [](auto& f) {
         f.hand->transform.LookAt({9, 9, 9});
       },
       true},
      {"finger's own rotation",
       [](auto& f) { f.finger->transform.SetLocalRotation(Euler(0, 0, -45)); }, true},
      {"finger moved to the other root, world pose kept",
       [](auto& f) { f.finger->SetParent(f.other); }, true},
      {"hand moved to the other root as it was locally",
       [](auto& f) { f.hand->SetParent(f.otherChild, false); }, true},
      {"arm made a root", [](auto& f) { f.arm->SetParent(nullptr, false); }, true},
      {"other root moved",
       [](auto& f) {
         f.other->transform.SetLocalPosition({0, 7, 0});
       },
       false},
  };
  for (const Case& c : cases) {
    SetUp();  // a fresh chain per case; the old objects stay, untouched
    GameObject* all[] = {root, arm, hand, finger, other, otherChild};
    // Read everything first, so that each pose is kept before the change.
    for (GameObject* o : all) ExpectCurrent(o, "setup");
    unsigned long long fingerBefore = finger->transform.version();
    unsigned long long rootBefore = root->transform.version();
    c.apply(*this);
    for (GameObject* o : all) ExpectCurrent(o, c.edit);
    EXPECT_EQ(finger->transform.version() != fingerBefore, c.fingerMoves) << c.edit;
    // A change below the root leaves the root's pose, and its version, alone.
    if (std::string(c.edit).rfind("root", 0) != 0) {
      EXPECT_EQ(root->transform.version(), rootBefore) << c.edit;
    }
  }
}

// Several changes in a row without a read in between, then reads from the bottom up and from
// the top down: each read is still current.
TEST_F(TransformCacheTest, ChangesWithoutReadsInBetweenAreAllSeen) {
  ExpectCurrent(finger, "setup");
  unsigned long long v = finger->transform.version();
  root->transform.SetLocalPosition({0, 1, 0});
  arm->transform.SetLocalEulerAngles({0, 45, 0});
  root->transform.SetLocalScale({1, 1, 2});
  ExpectCurrent(finger, "three changes");
  EXPECT_NE(finger->transform.version(), v);
  v = finger->transform.version();
  // Read at the top only: the finger below must not be taken for current by that.
  hand->transform.SetLocalPosition({0, 2, 0});
  ExpectCurrent(root, "hand moved");
  ExpectCurrent(arm, "hand moved");
  EXPECT_NE(finger->transform.version(), v);
  ExpectCurrent(finger, "hand moved");
  // Reading does not count as a change.
  v = finger->transform.version();
  for (int i = 0; i < 3; ++i) (void)finger->transform.position();
  EXPECT_EQ(finger->transform.version(), v);
}

}  // namespace
}  // namespace wh::test
