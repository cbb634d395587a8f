// The story's people on their generated models: each prefab's skin matches its rig, and its
// animator stands it idle and walks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/animation/animator.h"
#include "platform/core/game_object.h"
#include "platform/core/paths.h"
#include "platform/core/scene.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

// The story's people: each prefab draws its own generated model, whose skin is bound to the
// prefab's bones standing where the model's joints were made, so that at rest the mesh is not
// bent at all and a turned leg takes its own foot with it.
class StoryPeopleTest : public EngineTest {};

TEST_F(StoryPeopleTest, EachPrefabWearsItsModelBoundToItsRig) {
  struct Case {
    const char* prefab;
    const char* model;
    float minHeight, maxHeight;
    bool feetShow;  // the wife's dress reaches the floor
  } cases[] = {{"StoryPoliceMan", "police_man.glb", 1.85f, 1.98f, true},
               {"StoryStandingMan", "standing_man.glb", 1.8f, 1.95f, true},
               {"StoryWife", "wife.glb", 1.65f, 1.8f, false},
               {"StoryKid", "kid.glb", 1.15f, 1.35f, true},
               {"StoryKidMonster", "kid_monster.glb", 1.35f, 1.6f, true}};
  const std::vector<std::string> rig = {"Body", "Head", "EyeL", "EyeR",
                                        "ArmL", "ArmR", "LegL", "LegR"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefab);
    LoadError error;
    GameObject* who = engine->scenes().InstantiatePrefab(c.prefab, nullptr, &error);
    ASSERT_TRUE(who) << error.ToString();
    auto* skin = who->GetComponent<SkinnedMeshRenderer>();
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->mesh, c.model);
    std::string err;
    auto m = LoadModel(DefaultAssetsDir() + "/models/" + c.model, &err);
    ASSERT_TRUE(m) << err;
    std::vector<std::string> names;
    std::vector<Mat4> inverseBind;
    for (size_t j = 0; j < m->joints.size(); ++j) {
      names.push_back(m->nodes[static_cast<size_t>(m->joints[j])].name);
      Mat4 ib;
      std::copy(m->inverseBind[j].begin(), m->inverseBind[j].end(), ib.m);
      inverseBind.push_back(ib);
    }
    ASSERT_EQ(names, rig);
    // Standing on the floor at the figure's height, in a modest number of triangles.
    EXPECT_NEAR(m->boundsMin.y, 0, 0.03);
    EXPECT_GE(m->boundsMax.y, c.minHeight);
    EXPECT_LE(m->boundsMax.y, c.maxHeight);
    size_t triangles = 0;
    for (const ModelPart& p : m->parts) triangles += p.mesh.indices.size() / 3;
    EXPECT_GE(triangles, 3000u);
    EXPECT_LE(triangles, 9000u);

    std::vector<Mat4> rest = PoseSkin(*who, names, inverseBind);
    Vec3 probe{0.1f, 0.5f, 0.05f};
    for (size_t j = 0; j < rest.size(); ++j)
      EXPECT_LT(Distance(rest[j].MulPoint(probe), probe), 1e-3f) << names[j];

    if (!c.feetShow) continue;
    // The lowest vertex on the left (-X) is a left foot: weighted to the left leg, it swings
    // forward with it while the right leg's joint leaves it be.
    const ModelPart* footPart = nullptr;
    size_t foot = 0;
    for (const ModelPart& p : m->parts)
      for (size_t i = 0; i < p.mesh.vertices.size(); ++i) {
        Vec3 v = p.mesh.vertices[i].position;
        if (v.x < -0.05f && (!footPart || v.y < footPart->mesh.vertices[foot].position.y))
          footPart = &p, foot = i;
      }
    ASSERT_TRUE(footPart);
    EXPECT_EQ(footPart->mesh.skin[foot].joints[0], 6);
    EXPECT_GT(footPart->mesh.skin[foot].weights[0], 0.9f);
    Vec3 toe = footPart->mesh.vertices[foot].position;
    who->Find("LegL")->transform.SetLocalEulerAngles({-30, 0, 0});
    std::vector<Mat4> step = PoseSkin(*who, names, inverseBind);
    EXPECT_GT(Distance(step[6].MulPoint(toe), toe), 0.2f);
    EXPECT_LT(Distance(step[7].MulPoint(toe), toe), 1e-3f);
  }
}

TEST_F(StoryPeopleTest, EachStandsIdleAndWalksWhenMoving) {
  for (const char* name :
       {"StoryPoliceMan", "StoryStandingMan", "StoryWife", "StoryKid", "StoryKidMonster"}) {
    SCOPED_TRACE(name);
    GameObject* who = engine->scenes().InstantiatePrefab(name);
    ASSERT_TRUE(who);
    auto* animator = who->GetComponent<Animator>();
    ASSERT_TRUE(animator);
    Frames(2);
    EXPECT_TRUE(animator->IsInState("Idle"));
    Transform& leg = who->Find("LegL")->transform;
    EXPECT_LT(std::fabs(leg.localEulerAngles().x), 0.01f);  // standing still
    animator->SetFloat("Magnitude", 1);
    float swing = 0;
    for (int f = 0; f < 90; ++f) {
      Frames(1);
      float x = leg.localEulerAngles().x;
      swing = std::max(swing, std::fabs(x > 180 ? x - 360 : x));
    }
    EXPECT_TRUE(animator->IsInState("Walk"));
    EXPECT_GT(swing, 15.f);
    engine->Destroy(who);
  }
  EXPECT_EQ(Errors(), 0);
}

}  // namespace
}  // namespace wh::test
