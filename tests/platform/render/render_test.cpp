// Frames drawn offscreen on Mesa's software renderer through EGL, read back and checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/paths.h"
#include "platform/core/preferences_store.h"
#include "platform/core/scene.h"
#include "platform/render/bitmap.h"
#include "platform/render/camera.h"
#include "platform/render/gl_context.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/outline_highlight.h"
#include "platform/render/render_portal.h"
#include "platform/render/render_room.h"
#include "platform/render/renderer.h"
#include "platform/render/windowed.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_builder.h"
#include "support/engine_fixture.h"
#include "support/gl_test.h"

namespace wh {
namespace {

constexpr int kW = 320, kH = 180;

float Luma(const Bitmap& b, int x, int y) {
  Color c = b.At(x, y);
  return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}

int Count(const Bitmap& b, int x0, int y0, int x1, int y1, const std::function<bool(Color)>& f) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += f(b.At(x, y)) ? 1 : 0;
  return n;
}

class RenderTest : public test::GlTest {
 protected:
  Renderer& renderer() { return engine->service<Renderer>(); }
  Bitmap Draw(int w = kW, int h = kH) {
    EXPECT_TRUE(renderer().Render(w, h));
    Bitmap b = renderer().ReadPixels();
    if (const char* dir = std::getenv("WAKEHOUSE_TEST_SHOTS")) {
      auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      WritePng(std::string(dir) + "/" + info->name() + "-" + std::to_string(shot_++) + ".png", b);
    }
    return b;
  }

  // A camera at the origin looking along +Z, lit evenly by an ambient light.
  void SimpleStage(float ambient = 1) {
    GameObject* cam = Make("Cam");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
    Light* l = Make("Amb")->AddComponent<Light>();
    l->type = LightType::Ambient;
    l->intensity = ambient;
  }
  MeshRenderer* Box(const std::string& name, Vec3 pos, Color color = {0.5f, 0.5f, 0.5f, 1}) {
    GameObject* o = Make(name);
    o->transform.SetLocalPosition(pos);
    auto* mr = o->AddComponent<MeshRenderer>();
    mr->material.color = color;
    return mr;
  }

  int shot_ = 0;
};

TEST_F(RenderTest, DemoRoomShowsTheTorchLitAreaDarknessAroundItAndText) {
  LoadError err;
  ASSERT_TRUE(engine->scenes().LoadNow("DemoRoom", &err)) << err.ToString();
  Frames(3);
  const int w = 640, h = 360;
  Bitmap lit = Draw(w, h);
  ASSERT_EQ(lit.width, w);
  EXPECT_EQ(Errors(), 0);

  // The torch lights the middle; the corners stay near black.
  int bright = Count(lit, w / 3, h / 3, 2 * w / 3, 2 * h / 3,
                     [](Color c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z > 0.25f; });
  EXPECT_GT(bright, (w / 3) * (h / 3) / 4);
  int dark = 0;
  for (int y : {2, h - 3})
    for (int x : {2, w - 3}) dark += Luma(lit, x, y) < 0.05f ? 1 : 0;
  EXPECT_GE(dark, 3);

  // With the torch off the room is dark all over: the light came from the torch.
  engine->Find("Main Camera/Torch")->GetComponent<Light>()->SetEnabled(false);
  Bitmap noTorch = Draw(w, h);
  int stillBright = Count(noTorch, 0, 0, w, h, [](Color c) { return c.y > 0.25f; });
  EXPECT_LT(stillBright, 2000);  // only the text and the button's label remain

  // The objective line: pixels at the top that are there only while the text is shown.
  engine->Find("Main Camera/Torch")->GetComponent<Light>()->SetEnabled(true);
  engine->Find("Canvas/Objective")->SetActive(false);
  Bitmap noText = Draw(w, h);
  int textPixels = 0;
  for (int y = 0; y < h / 6; ++y)
    for (int x = 0; x < w; ++x)
      textPixels += std::fabs(Luma(lit, x, y) - Luma(noText, x, y)) > 0.3f ? 1 : 0;
  EXPECT_GT(textPixels, 300);
  EXPECT_GT(renderer().stats().meshesDrawn, 20);
}

TEST_F(RenderTest, MissingTextureAndModelShowMagentaWithOneErrorEach) {
  SimpleStage(0.02f);  // nearly dark: placeholders must still be seen
  Box("NoTexture", {-0.8f, 0, 3})->material.texture = "no_such_texture";
  Box("NoModel", {0.8f, 0, 3})->mesh = "no_such_model.obj";
  Box("Escape", {0, 0.8f, 3})->material.texture = "../../etc/passwd";
  for (int i = 0; i < 3; ++i) {
    Frames(1);
    Bitmap b = Draw();
    EXPECT_GT(Count(b, 0, 0, kW / 2, kH,
                    [](Color c) { return IsPlaceholderColor(c.x * 255, c.y * 255, c.z * 255); }),
              500);
    EXPECT_GT(Count(b, kW / 2, 0, kW, kH,
                    [](Color c) { return IsPlaceholderColor(c.x * 255, c.y * 255, c.z * 255); }),
              500);
  }
  EXPECT_EQ(Errors(), 3);
  EXPECT_TRUE(log->Contains("texture 'no_such_texture'"));
  EXPECT_TRUE(log->Contains("mesh 'no_such_model.obj'"));
  EXPECT_TRUE(log->Contains("not a name inside assets/textures"));
}

TEST_F(RenderTest, BrokenObjFileBecomesAPlaceholder) {
  test::TempDir assets;
  std::filesystem::create_directories(assets.path() + "/models");
  {
    std::ofstream(assets.path() + "/models/broken.obj") << "v 0 0 0\nv 1 0 0\nf 1 2 3000000000\n";
    std::ofstream(assets.path() + "/models/tri.obj") << "v -1 -1 0\nv 1 -1 0\nv 0 1 0\nf 1 2 3\n";
  }
  engine.reset();
  EngineOptions o;
  o.assetsDir = assets.path();
  engine = std::make_unique<Engine>(o);
  SimpleStage();
  Box("Broken", {-1, 0, 4})->mesh = "broken.obj";
  Box("Tri", {1, 0, 4}, {1, 1, 1, 1})->mesh = "tri";
  Bitmap b = Draw();
  EXPECT_EQ(Errors(), 1);
  EXPECT_TRUE(log->Contains("broken.obj:3: face index 3000000000 out of range"));
  EXPECT_GT(Count(b, 0, 0, kW / 2, kH,
                  [](Color c) { return IsPlaceholderColor(c.x * 255, c.y * 255, c.z * 255); }),
            200);
  // The good model draws in its own colour.
  EXPECT_GT(Count(b, kW / 2, 0, kW, kH, [](Color c) { return c.x > 0.9f && c.y > 0.9f; }), 200);
}

// A texture file that is not a picture, or is cut short, is the magenta placeholder with one
// line naming its path; a good one beside it draws.
TEST_F(RenderTest, DamagedTextureFilesShowMagentaWithTheirPath) {
  test::TempDir assets;
  std::filesystem::create_directories(assets.path() + "/textures");
  std::ofstream(assets.path() + "/textures/noise.png", std::ios::binary) << "not a picture at all";
  std::ofstream(assets.path() + "/textures/cut.png", std::ios::binary)
      << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  engine.reset();
  EngineOptions o;
  o.assetsDir = assets.path();
  engine = std::make_unique<Engine>(o);
  SimpleStage(0.02f);
  Box("Noise", {-0.8f, 0, 3})->material.texture = "noise";
  Box("Cut", {0.8f, 0, 3})->material.texture = "cut";
  auto magenta = [](Color c) { return IsPlaceholderColor(c.x * 255, c.y * 255, c.z * 255); };
  for (int i = 0; i < 2; ++i) {
    Bitmap b = Draw();
    EXPECT_GT(Count(b, 0, 0, kW / 2, kH, magenta), 500);
    EXPECT_GT(Count(b, kW / 2, 0, kW, kH, magenta), 500);
  }
  EXPECT_EQ(Errors(), 2);
  EXPECT_TRUE(log->Contains(assets.path() + "/textures/noise.png: "));
  EXPECT_TRUE(log->Contains(assets.path() + "/textures/cut.png: "));
}

TEST_F(RenderTest, OutlineShowsOnlyWhileEnabled) {
  SimpleStage();
  MeshRenderer* box = Box("Item", {0, 0, 3});
  auto* outline = box->gameObject()->AddComponent<OutlineHighlight>();
  outline->color = {0, 1, 0, 1};
  outline->width = 0.05f;
  auto green = [](Color c) { return c.y > 0.9f && c.x < 0.1f && c.z < 0.1f; };
  Bitmap on = Draw();
  int rim = Count(on, 0, 0, kW, kH, green);
  EXPECT_GT(rim, 100);
  // A rim, not a fill: the box's own centre keeps its colour.
  EXPECT_FALSE(green(on.At(kW / 2, kH / 2)));
  outline->SetEnabled(false);
  EXPECT_EQ(Count(Draw(), 0, 0, kW, kH, green), 0);
  // Outlines reach the meshes of child objects too.
  outline->SetEnabled(true);
  box->SetEnabled(false);
  Box("Child", {0, 0, 3})->gameObject()->SetParent(box->gameObject(), true);
  EXPECT_GT(Count(Draw(), 0, 0, kW, kH, green), 100);
}

TEST_F(RenderTest, LightsFogAndCameraSettings) {
  GameObject* cam = Make("Cam");
  Camera* c = cam->AddComponent<Camera>();
  c->fog = true;
  c->fogColor = {0, 0, 1, 1};
  c->fogStart = 2;
  c->fogEnd = 6;
  MeshRenderer* nearBox = Box("Near", {-0.6f, 0, 2.5f}, {1, 1, 1, 1});
  MeshRenderer* farBox = Box("Far", {0, 0, 30});
  farBox->transform().SetLocalScale({20, 20, 1});
  (void)nearBox;
  Light* point = Make("Lamp")->AddComponent<Light>();
  point->transform().SetLocalPosition({-0.6f, 0, 1});
  point->type = LightType::Point;
  point->range = 4;
  point->intensity = 1;
  Bitmap b = Draw();
  // The far wall is lost in the fog; the near box is lit by the lamp in front of it.
  Color far = b.At(kW - 10, kH / 2);
  EXPECT_GT(far.z, 0.95f);
  EXPECT_LT(far.x, 0.05f);
  Color lamp =
      b.At(kW / 2 - static_cast<int>(0.6f / 2.5f / std::tan(30 * kDeg2Rad) * kH / 2), kH / 2);
  EXPECT_GT(lamp.x, 0.5f);
  // A light switched off, or on an inactive object, gives nothing.
  point->SetEnabled(false);
  Color unlit =
      renderer().Render(kW, kH) ? renderer().ReadPixels().At(kW / 2 - 48, kH / 2) : Color{};
  EXPECT_LT(unlit.x, lamp.x * 0.5f);
  EXPECT_EQ(renderer().stats().lights, 0);
}

TEST_F(RenderTest, ObjectsOutsideTheViewAreCulledAndTheRestDrawn) {
  SimpleStage();
  Box("Ahead", {0, 0, 3}, {1, 0, 0, 1});
  Box("Behind", {0, 0, -3});
  Box("FarLeft", {-40, 0, 3});
  Box("BeyondFar", {0, 0, 150});  // the far plane is at 100 m
  // Big enough to reach into the view although its centre is behind the camera.
  Box("Around", {0, 0, -2})->transform().SetLocalScale({1, 1, 6});
  Bitmap b = Draw();
  EXPECT_EQ(renderer().stats().meshesDrawn, 2);
  EXPECT_EQ(renderer().stats().meshesCulled, 3);
  EXPECT_GT(b.At(kW / 2, kH / 2).x, 0.9f);  // what is drawn still shows
}

// Two rooms, A (z 0..4) and B (z 4..8), with a doorway in the wall between them and a door leaf
// on a hinge in it; a red box stands in B, a lamp lights it. What is drawn by rooms must look
// exactly like what is drawn without them, wherever the camera is and however the door stands;
// only the work differs.
class RoomCullingTest : public RenderTest {
 protected:
  void Stage() {
    GameObject* cam = Make("Cam");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
    Light* amb = Make("Amb")->AddComponent<Light>();
    amb->type = LightType::Ambient;
    amb->intensity = 0.3f;
    Light* lamp = Make("Lamp")->AddComponent<Light>();
    lamp->transform().SetLocalPosition({0, 2, 6});
    lamp->range = 5;
    lamp->intensity = 2;
    auto block = [&](const std::string& name, Vec3 lo, Vec3 hi) {
      MeshRenderer* b = Box(name, (lo + hi) * 0.5f);
      b->transform().SetLocalScale(hi - lo);
    };
    block("WallL", {-2, 0, 3.9f}, {-0.5f, 3, 4.1f});
    block("WallR", {0.5f, 0, 3.9f}, {2, 3, 4.1f});
    block("Lintel", {-0.5f, 2.2f, 3.9f}, {0.5f, 3, 4.1f});
    block("FloorA", {-2, -0.1f, 0}, {2, 0, 4});
    block("FloorB", {-2, -0.1f, 4}, {2, 0, 8});
    Box("RedBox", {0, 0.8f, 6.5f}, {1, 0, 0, 1})->transform().SetLocalScale({0.8f, 0.8f, 0.8f});
    hinge = Make("Hinge");
    hinge->transform.SetLocalPosition({-0.48f, 0, 4});
    leaf = Make("Leaf", hinge);
    leaf->transform.SetLocalPosition({0.48f, 1.1f, 0});
    leaf->transform.SetLocalScale({0.96f, 2.2f, 0.06f});
    leaf->AddComponent<MeshRenderer>()->material.color = {0.4f, 0.3f, 0.2f, 1};
    for (auto [name, z] : {std::pair{"RoomA", 2.f}, {"RoomB", 6.f}}) {
      auto* r = Make(name)->AddComponent<RenderRoom>();
      r->center = {0, 1.4f, z};
      r->size = {4, 3.2f, 4};
      rooms.push_back(r);
    }
    auto* door = Make("Doorway")->AddComponent<RenderPortal>();
    door->center = {0, 1.1f, 4};
    door->size = {1, 2.2f, 0.3f};
    door->leaf = Ref<GameObject>(leaf);
  }
  // The picture with the rooms and without them, from the camera at `eye` turned by `yaw`.
  std::pair<Bitmap, Bitmap> Both(Vec3 eye, float yaw) {
    GameObject* cam = engine->Find("Cam");
    cam->transform.SetLocalPosition(eye);
    cam->transform.SetLocalEulerAngles({0, yaw, 0});
    for (RenderRoom* r : rooms) r->SetEnabled(true);
    Bitmap with = Draw();
    withStats = renderer().stats();
    for (RenderRoom* r : rooms) r->SetEnabled(false);
    Bitmap without = Draw();
    withoutStats = renderer().stats();
    for (RenderRoom* r : rooms) r->SetEnabled(true);
    return {with, without};
  }

  GameObject* hinge = nullptr;
  GameObject* leaf = nullptr;
  std::vector<RenderRoom*> rooms;
  Renderer::Stats withStats, withoutStats;
};

int Differing(const Bitmap& a, const Bitmap& b) {
  int n = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) n += a.rgba[i] != b.rgba[i] ? 1 : 0;
  return n;
}

TEST_F(RoomCullingTest, RoomsBehindAShutDoorAreNotDrawnAndThePictureNeverChanges) {
  Stage();
  struct Case {
    const char* what;
    float doorAngle;  // the hinge's turn: 0 shut
    Vec3 eye;
    float yaw;
    int roomsSeen;   // 0: the camera is in no room, all is drawn
    bool leavesOut;  // the rooms leave out something in view (else the view alone decides)
  };
  const Case cases[] = {
      {"shut, looking at the door", 0, {0, 1.5f, 1}, 0, 1, true},
      {"ajar by a degree: still shut", 1, {0, 1.5f, 1}, 0, 1, true},
      {"open, looking through", 90, {0, 1.5f, 1}, 0, 2, false},
      {"half open, looking through", 40, {0, 1.5f, 1}, 0, 2, false},
      {"open, looking away", 90, {0, 1.5f, 1}, 180, 1, false},
      {"open, the doorway off to the side", 90, {-1.5f, 1.5f, 3.5f}, 270, 1, false},
      {"shut, standing in room B", 0, {0, 1.5f, 7.5f}, 180, 1, false},
      {"shut, the camera in no room", 0, {0, 1.5f, -1}, 0, 0, false},
      {"open, standing in the doorway", 90, {0, 1.5f, 4}, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hinge->transform.SetLocalEulerAngles({0, c.doorAngle, 0});
    auto [with, without] = Both(c.eye, c.yaw);
    EXPECT_EQ(Differing(with, without), 0);
    EXPECT_EQ(withStats.roomsSeen, c.roomsSeen);
    EXPECT_EQ(withoutStats.roomsSeen, 0);
    int skipped = withStats.meshesCulled - withoutStats.meshesCulled;
    EXPECT_EQ(skipped > 0, c.leavesOut) << skipped;
  }
  // Through the open door the red box is there to see (the comparison above is not of two
  // black pictures).
  hinge->transform.SetLocalEulerAngles({0, 90, 0});
  auto [with, without] = Both({0, 1.5f, 1}, 0);
  EXPECT_GT(Count(with, 0, 0, kW, kH, [](Color c) { return c.x > 0.3f && c.y < 0.1f; }), 100);
}

TEST_F(RoomCullingTest, WhatLiesInNoRoomAndWhatTheFogHidesFullyAreDecidedAlone) {
  Stage();
  // In no room: drawn from anywhere it is in view, even behind the shut door.
  Box("Outside", {0, 1, 12}, {0, 1, 0, 1})->material.emission = {0, 1, 0, 1};
  hinge->transform.SetLocalEulerAngles({0, 0, 0});
  auto [with, without] = Both({0, 1.5f, 1}, 0);
  EXPECT_EQ(Differing(with, without), 0);
  // Only the red box is left out: room B's floor reaches into room A.
  EXPECT_EQ(withStats.meshesDrawn, withoutStats.meshesDrawn - 1);
  // Wholly beyond the fog's end a thing would be the fog's colour, as the cleared background
  // is: it is not drawn.
  Camera* cam = engine->Find("Cam")->GetComponent<Camera>();
  cam->fog = true;
  cam->fogColor = {0.1f, 0.1f, 0.3f, 1};
  cam->fogStart = 2;
  cam->fogEnd = 9;
  hinge->transform.SetLocalEulerAngles({0, 90, 0});
  Bitmap fogged = Both({0, 1.5f, 1}, 0).first;
  EXPECT_EQ(withStats.meshesCulled - withoutStats.meshesCulled, 0);
  EXPECT_EQ(withStats.meshesDrawn, withoutStats.meshesDrawn);
  int culledByFog = withStats.meshesCulled;
  cam->fogEnd = 30;
  Bitmap clear = Both({0, 1.5f, 1}, 0).first;
  EXPECT_EQ(withStats.meshesCulled, culledByFog - 1);  // the green box is drawn again
  EXPECT_GT(Count(clear, 0, 0, kW, kH, [](Color c) { return c.y > 0.3f && c.x < 0.2f; }), 4);
  EXPECT_EQ(Count(fogged, 0, 0, kW, kH, [](Color c) { return c.y > 0.3f && c.x < 0.2f; }), 0);
}

TEST_F(RenderTest, SceneTexturesHaveMipmaps) {
  SimpleStage();
  Box("Wall", {0, 0, 3})->material.texture = "plaster";
  Box("Missing", {1, 0, 3})->material.texture = "no_such_texture";
  EXPECT_EQ(renderer().TextureLevels("plaster"), 0);  // not drawn yet
  Draw();
  EXPECT_EQ(renderer().TextureLevels("plaster"), 9);          // 256 down to 1
  EXPECT_EQ(renderer().TextureLevels("no_such_texture"), 1);  // the placeholder needs none
  EXPECT_EQ(Errors(), 1);
}

// Each object is lit only by the lights that reach it; lights out of reach or pointing away
// change nothing of how it looks.
TEST_F(RenderTest, ObjectsAreShadedOnlyByTheLightsThatReachThem) {
  SimpleStage(0.05f);
  Box("Lit", {-0.8f, 0, 3}, {1, 1, 1, 1});
  Box("Far", {1.2f, 0, 3}, {1, 1, 1, 1});
  Light* lamp = Make("Lamp")->AddComponent<Light>();
  lamp->transform().SetLocalPosition({-0.8f, 0, 1.5f});
  lamp->range = 1.4f;
  Bitmap one = Draw();
  EXPECT_EQ(renderer().stats().lights, 1);
  EXPECT_EQ(renderer().stats().objectLights, 1);
  // Screen columns of the two boxes' front faces (2.5 m away).
  auto column = [](float x) {
    return kW / 2 + static_cast<int>(x / 2.5f / std::tan(30 * kDeg2Rad) * kH / 2);
  };
  const int lit = column(-0.8f), far = column(1.2f);
  EXPECT_GT(one.At(lit, kH / 2).x, 0.2f);

  // A spot by the camera looking away, and one beside the boxes pointing up, reach nobody.
  GameObject* back = Make("Back");
  back->transform.SetLocalPosition({0, 0, -1});
  back->transform.SetLocalEulerAngles({0, 180, 0});
  Light* away = back->AddComponent<Light>();
  away->type = LightType::Spot;
  away->spotAngle = 40;
  GameObject* side = Make("Side");
  side->transform.SetLocalPosition({4, 0, 3});
  side->transform.SetLocalEulerAngles({-90, 0, 0});
  Light* up = side->AddComponent<Light>();
  up->type = LightType::Spot;
  up->spotAngle = 40;
  Bitmap three = Draw();
  EXPECT_EQ(renderer().stats().lights, 3);
  EXPECT_EQ(renderer().stats().objectLights, 1);
  for (int x : {lit, far}) EXPECT_NEAR(three.At(x, kH / 2).x, one.At(x, kH / 2).x, 1.f / 255);

  // Turned towards the boxes, the spot lights both.
  back->transform.SetLocalEulerAngles({0, 0, 0});
  Bitmap turned = Draw();
  EXPECT_EQ(renderer().stats().objectLights, 3);
  EXPECT_GT(turned.At(far, kH / 2).x, one.At(far, kH / 2).x + 0.1f);
}

// A lower 3D resolution draws the scene smaller and stretches it; the user interface (here the
// frames-per-second line) is drawn at full size, pixel for pixel the same.
TEST_F(RenderTest, ResolutionScaleShrinksTheSceneButNotTheInterface) {
  SimpleStage();
  Box("B", {0, 0, 3}, {1, 0, 0, 1});
  renderer().overlayText = "60 fps  16.6 ms worst";
  renderer().resolution.Pin(1);
  Bitmap full = Draw();
  EXPECT_EQ(renderer().stats().sceneWidth, kW);
  renderer().resolution.Pin(0.5);
  Bitmap half = Draw();
  EXPECT_EQ(renderer().stats().sceneWidth, kW / 2);
  EXPECT_EQ(renderer().stats().sceneHeight, kH / 2);
  ASSERT_EQ(half.width, kW);
  ASSERT_EQ(half.height, kH);
  int textDiff = 0, textPixels = 0;
  for (int y = 0; y < 34; ++y)
    for (int x = 0; x < kW / 2; ++x) {
      textPixels += full.At(x, y).y > 0.5f ? 1 : 0;
      textDiff += full.At(x, y).y != half.At(x, y).y ? 1 : 0;
    }
  EXPECT_GT(textPixels, 50);
  EXPECT_EQ(textDiff, 0);
  // The box is still where it was, in its colour.
  EXPECT_GT(half.At(kW / 2, kH / 2).x, 0.9f);
  EXPECT_LT(half.At(kW / 2, kH / 2).y, 0.1f);
}

// The 3D scene is left undrawn only while a plain opaque panel hides all of it; any panel that
// lets a pixel of it through leaves the picture as it was.
TEST_F(RenderTest, TheSceneIsNotDrawnUnderAnOpaquePanelOverTheWholeScreen) {
  SimpleStage();
  Box("B", {0, 0, 3}, {1, 0, 0, 1});
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax;
    float alpha;
    bool covers;
  } cases[] = {
      {"opaque, whole screen", {0, 0}, {1, 1}, 1, true},
      {"nearly opaque", {0, 0}, {1, 1}, 0.98f, false},
      {"a column short of the right edge", {0, 0}, {0.99f, 1}, 1, false},
      {"a strip off the top", {0, 0}, {1, 0.97f}, 1, false},
  };
  GameObject* canvas = Make("Canvas");
  canvas->AddComponent<Canvas>();
  PlaceRect(canvas, {0, 0}, {1, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* panel = Make(c.name, canvas);
    PlaceRect(panel, c.anchorMin, c.anchorMax);
    Image* image = panel->AddComponent<Image>();
    image->color = {0.1f, 0.2f, 0.3f, c.alpha};
    Bitmap b = Draw();
    EXPECT_EQ(renderer().stats().sceneCovered, c.covers);
    EXPECT_EQ(renderer().stats().meshesDrawn, c.covers ? 0 : 1);
    // The middle is the panel's colour, blended over the red box when it lets some through.
    Color mid = b.At(kW / 2, kH / 2);
    EXPECT_NEAR(mid.z, c.covers ? 0.3f : 0.3f * c.alpha, 0.02f);
    image->SetEnabled(false);
  }
  // Once the panel is gone the scene shows again.
  Bitmap after = Draw();
  EXPECT_FALSE(renderer().stats().sceneCovered);
  EXPECT_GT(after.At(kW / 2, kH / 2).x, 0.9f);
}

TEST_F(RenderTest, ScreenshotIsAPngOfTheLastFrame) {
  SimpleStage();
  Box("B", {0, 0, 3}, {1, 0, 0, 1});
  test::TempDir dir;
  EXPECT_FALSE(renderer().SaveScreenshot(dir.path() + "/early.png"));  // no frame yet
  Draw();
  ASSERT_TRUE(renderer().SaveScreenshot(dir.path() + "/shot.png"));
  std::string err;
  auto png = DecodeImage(ReadFile(dir.path() + "/shot.png"), &err);
  ASSERT_TRUE(png) << err;
  EXPECT_EQ(png->width, kW);
  EXPECT_EQ(png->height, kH);
  EXPECT_GT(png->At(kW / 2, kH / 2).x, 0.9f);
  EXPECT_FALSE(renderer().SaveScreenshot(dir.path() + "/no/such/dir/x.png"));
  EXPECT_EQ(Errors(), 2);
}

TEST_F(RenderTest, NoContextMeansOneErrorAndNoDrawing) {
  gl_->Release();
  EXPECT_FALSE(renderer().Render(kW, kH));
  EXPECT_FALSE(renderer().Render(kW, kH));
  EXPECT_EQ(Errors(), 1);
  gl_->MakeCurrent();
}

}  // namespace
}  // namespace wh

namespace wh {
namespace {

// Without any display the windowed loop says so once, runs its frames headless (fixed frame
// time) and still draws the screenshot offscreen.
TEST_F(RenderTest, WindowedRunWithoutDisplayFallsBackToHeadless) {
  const char* old = std::getenv("SDL_VIDEODRIVER");
  std::string saved = old ? old : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  EXPECT_FALSE(DisplayAvailable());
  SimpleStage();
  Box("B", {0, 0, 3}, {0, 1, 0, 1});
  test::TempDir dir;
  WindowOptions o;
  o.width = 200;
  o.height = 100;
  o.frames = 7;
  o.screenshot = dir.path() + "/shot.png";
  EXPECT_EQ(RunWindowed(*engine, o), 0);
  if (old)
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(engine->frameCount(), 7);
  EXPECT_EQ(Errors(), 1);
  EXPECT_TRUE(log->Contains("running headless"));
  std::string err;
  auto png = DecodeImage(ReadFile(o.screenshot), &err);
  ASSERT_TRUE(png) << err;
  EXPECT_EQ(png->width, 200);
  EXPECT_GT(png->At(100, 50).y, 0.9f);
}

// A model that is missing or damaged draws the magenta placeholder and says so once, with its
// path; a good one beside it draws in its own materials.
TEST_F(RenderTest, MissingOrDamagedModelsShowAPlaceholderWithOneLineEach) {
  test::TempDir assets;
  std::filesystem::create_directories(assets.path() + "/models");
  std::filesystem::copy_file(DefaultAssetsDir() + "/models/chair.glb",
                             assets.path() + "/models/chair.glb");
  std::string glb = ReadFile(assets.path() + "/models/chair.glb");
  std::ofstream(assets.path() + "/models/cut.glb", std::ios::binary)
      << glb.substr(0, glb.size() / 3);
  std::ofstream(assets.path() + "/models/noise.gltf") << "{\"asset\": [[[[";
  engine.reset();
  EngineOptions o;
  o.assetsDir = assets.path();
  engine = std::make_unique<Engine>(o);
  SimpleStage();
  auto magenta = [](Color c) { return IsPlaceholderColor(c.x * 255, c.y * 255, c.z * 255); };
  MeshRenderer* chair = Box("Chair", {0, -0.5f, 2.2f});
  chair->mesh = "chair.glb";
  chair->transform().SetEulerAngles({0, 180, 0});
  Box("Cut", {-1.2f, 0, 4})->mesh = "cut.glb";
  Box("Missing", {1.2f, 0, 4})->mesh = "gone.glb";
  Box("Noise", {0, 1.3f, 4})->mesh = "noise.gltf";
  for (int i = 0; i < 2; ++i) {
    Bitmap b = Draw();
    EXPECT_GT(Count(b, 0, 0, kW / 3, kH, magenta), 200);
    EXPECT_GT(Count(b, 2 * kW / 3, 0, kW, kH, magenta), 200);
    // The chair in the middle: wood, no magenta.
    EXPECT_EQ(Count(b, kW / 2 - 20, kH / 2 + 10, kW / 2 + 20, kH - 10, magenta), 0);
    EXPECT_GT(Count(b, kW / 2 - 20, kH / 2 + 10, kW / 2 + 20, kH - 10,
                    [](Color c) { return c.x > c.z + 0.1f; }),
              100);
  }
  EXPECT_EQ(Errors(), 3);
  EXPECT_EQ(log->Count("drawing a magenta box instead"), 3);
  EXPECT_TRUE(log->Contains(assets.path() + "/models/cut.glb"));
  EXPECT_TRUE(log->Contains(assets.path() + "/models/gone.glb"));
  EXPECT_TRUE(log->Contains(assets.path() + "/models/noise.gltf"));
}

// The old woman is drawn through her skin: raising her arm moves what is
// drawn, and her material slot 0 takes the look a scene gives it.
TEST_F(RenderTest, HerSkinnedBodyFollowsHerRigAndTakesALook) {
  SimpleStage();
  GameObject* body = Make("Her");
  body->transform.SetPosition({0, -1.2f, 2.6f});
  body->transform.SetEulerAngles({0, 180, 0});
  auto* skin = body->AddComponent<SkinnedMeshRenderer>();
  skin->mesh = "old_woman.glb";
  GameObject* rigBody = Make("Body", body);
  rigBody->transform.SetLocalPosition({0, 1, 0});
  GameObject* arm = Make("ArmL", rigBody);  // her left, on the right of the picture
  arm->transform.SetLocalPosition({-0.25f, 0.4f, 0});
  Bitmap rest = Draw();
  EXPECT_EQ(Errors(), 0);
  auto lit = [](Color c) { return c.x + c.y + c.z > 0.15f; };
  int drawn = Count(rest, 0, 0, kW, kH, lit);
  EXPECT_GT(drawn, 2000);
  arm->transform.SetLocalEulerAngles({0, 0, -100});  // raised sideways
  Bitmap raised = Draw();
  int changed = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) changed += lit(rest.At(x, y)) != lit(raised.At(x, y)) ? 1 : 0;
  EXPECT_GT(changed, 150);
  // A look: slot 0 (the dress) in bright green.
  skin->materials.resize(1);
  skin->materials[0].color = {0, 1, 0, 1};
  Bitmap look = Draw();
  EXPECT_GT(Count(look, 0, 0, kW, kH, [](Color c) { return c.y > 0.5f && c.x < 0.3f; }), 1000);
}

// A box between the torch and a wall throws a shadow on Medium and High, none on Low; the wall
// around it is lit the same.
TEST_F(RenderTest, TheTorchThrowsASoftShadowExceptOnLow) {
  SimpleStage(0.02f);
  Light* torch = Make("Torch")->AddComponent<Light>();
  torch->type = LightType::Spot;
  torch->intensity = 1.5f;
  torch->spotAngle = 70;
  torch->range = 12;
  Box("Wall", {0, 0, 5}, {0.8f, 0.8f, 0.8f, 1})->transform().SetLocalScale({8, 6, 0.1f});
  Box("Blocker", {0, 0, 2.5f}, {0.8f, 0.8f, 0.8f, 1})
      ->transform()
      .SetLocalScale({0.3f, 0.3f, 0.3f});
  // Seen from beside the torch looking at the middle of the wall, where the blocker's shadow
  // falls; the blocker itself stands off to the side of the picture.
  auto patch = [&](const Bitmap& b, int cx, int cy) {
    float sum = 0;
    for (int y = cy - 3; y <= cy + 3; ++y)
      for (int x = cx - 3; x <= cx + 3; ++x) sum += Luma(b, x, y);
    return sum / 49;
  };
  struct Case {
    Quality q;
    bool shadow;
  } cases[] = {{Quality::Low, false}, {Quality::Medium, true}, {Quality::High, true}};
  Camera::main()->transform().SetPosition({0.6f, 0.4f, 0});
  Camera::main()->transform().LookAt({0, 0, 5});
  for (const Case& c : cases) {
    SCOPED_TRACE(QualityName(c.q));
    renderer().SetQuality(c.q, false);
    Bitmap b = Draw();
    float lit = patch(b, kW / 2 + 50, kH / 2 - 30);
    float behind = patch(b, kW / 2, kH / 2);
    EXPECT_GT(lit, 0.15f);
    if (c.shadow)
      EXPECT_LT(behind, lit * 0.4f);
    else
      EXPECT_GT(behind, lit * 0.8f);
    EXPECT_EQ(renderer().stats().shadowCasters > 0, c.shadow);
  }
}

// A dim wall seen at a shallow angle in the torch: its slow fall-off from light to dark shows no
// bands of one flat 8-bit value, and no column stands out from its neighbours (a streak).
TEST_F(RenderTest, AWallAtAShallowAngleShowsNoBandsOrStreaks) {
  SimpleStage(0.0f);
  Light* torch = Camera::main()->gameObject()->AddComponent<Light>();
  torch->type = LightType::Spot;
  torch->intensity = 0.35f;
  torch->spotAngle = 80;
  torch->range = 14;
  MeshRenderer* wall = Box("Wall", {-1, 0, 6}, {0.6f, 0.6f, 0.6f, 1});
  wall->transform().SetLocalScale({0.1f, 4, 12});
  Camera::main()->transform().SetEulerAngles({0, -25, 0});
  for (Quality q : {Quality::Medium, Quality::High}) {
    SCOPED_TRACE(QualityName(q));
    renderer().SetQuality(q, false);
    Bitmap b = Draw();
    int longest = 0, run = 0, lit = 0;
    std::vector<float> col(static_cast<size_t>(kW), 0.f);
    for (int x = 1; x < kW; ++x) {
      uint8_t v = b.rgba[(static_cast<size_t>(kH / 2) * kW + x) * 4];
      uint8_t u = b.rgba[(static_cast<size_t>(kH / 2) * kW + x - 1) * 4];
      lit += v > 8 ? 1 : 0;
      run = v == u && v > 8 ? run + 1 : 0;
      longest = std::max(longest, run);
      for (int y = kH / 2 - 20; y < kH / 2 + 20; ++y)
        col[static_cast<size_t>(x)] += Luma(b, x, y) / 40;
    }
    EXPECT_GT(lit, kW / 4);
    EXPECT_LT(longest, 12);
    float worst = 0;
    for (int x = 2; x + 1 < kW; ++x)
      if (col[static_cast<size_t>(x)] > 0.03f)
        worst = std::max(
            worst, std::fabs(col[static_cast<size_t>(x - 1)] - 2 * col[static_cast<size_t>(x)] +
                             col[static_cast<size_t>(x + 1)]));
    EXPECT_LT(worst, 0.01f);
  }
}

// Every built-in material has a relief that tiles (no seam where the texture repeats) and is not
// flat; a plain colour and an unknown name have none.
TEST(ProceduralReliefTest, EachMaterialHasASeamlessReliefAndPlainOnesNone) {
  for (const char* name : {"plaster", "wood", "tiles", "fabric", "wallpaper", "rust"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(MakeProceduralTexture(name));
    std::optional<Bitmap> r = MakeProceduralRelief(name);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->width, 256);
    ASSERT_EQ(r->height, 256);
    int bent = 0;
    auto nx = [&](int x, int y) { return r->At(x, y).x * 2 - 1; };
    double seam = 0, inside = 0;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        Color c = r->At(x, y);
        EXPECT_GT(c.z, 0.6f) << "a normal facing into the wall at " << x << "," << y;
        if (std::hypot(c.x * 2 - 1, c.y * 2 - 1) > 0.04f) ++bent;
      }
      seam += std::fabs(nx(255, y) - nx(0, y));
      inside += std::fabs(nx(127, y) - nx(128, y));
    }
    EXPECT_GT(bent, 256 * 256 / 50);
    EXPECT_LT(seam, inside * 3 + 2);
  }
  EXPECT_FALSE(MakeProceduralRelief("white"));
  EXPECT_FALSE(MakeProceduralRelief("no-such-material"));
}

// A plaster wall under a grazing torch: on Medium and High the relief breaks the light up into
// bumps and hollows; Low draws the same wall flat (only the picture's own colour varies).
TEST_F(RenderTest, ReliefShowsOnMediumAndHighAndLowDrawsItFlat) {
  SimpleStage(0.0f);
  Light* torch = Make("Torch")->AddComponent<Light>();
  torch->type = LightType::Spot;
  torch->intensity = 1.2f;
  torch->spotAngle = 90;
  torch->range = 10;
  torch->transform().SetLocalPosition({2.5f, 0, 3.5f});
  torch->transform().LookAt({0, 0, 4});
  MeshRenderer* wall = Box("Wall", {0, 0, 4}, {0.8f, 0.8f, 0.8f, 1});
  wall->transform().SetLocalScale({6, 4, 0.1f});
  wall->material.texture = "plaster";
  wall->material.tiling = {3, 2};
  // How much neighbouring pixels differ, in a patch the torch lights.
  auto roughness = [&](const Bitmap& b) {
    double sum = 0;
    for (int y = kH / 2 - 30; y < kH / 2 + 30; ++y)
      for (int x = kW / 2 - 40; x < kW / 2 + 40; ++x)
        sum += std::fabs(Luma(b, x + 1, y) - Luma(b, x, y));
    return sum / (60 * 80);
  };
  renderer().SetQuality(Quality::Low, false);
  double flat = roughness(Draw());
  for (Quality q : {Quality::Medium, Quality::High}) {
    SCOPED_TRACE(QualityName(q));
    renderer().SetQuality(q, false);
    Bitmap b = Draw();
    EXPECT_GT(Luma(b, kW / 2, kH / 2), 0.05f);
    EXPECT_GT(roughness(b), flat * 1.3);
  }
}

// A flickering bulb: steady at 0, and otherwise a waver with bursts where it nearly dies, the
// same for the same frame and name on every run (so replays and state hashes repeat), its own
// for another bulb; the renderer lights the room and the bulb's glow by it.
TEST_F(RenderTest, AFlickeringBulbWaversTheSameWayForTheSameFrame) {
  SimpleStage(0.0f);
  Light* lamp = Make("LampCellar")->AddComponent<Light>();
  Light* twin = Make("LampCellar")->AddComponent<Light>();
  Light* other = Make("LampUtility")->AddComponent<Light>();
  twin->SetEnabled(false);
  other->SetEnabled(false);
  for (long f : {0L, 7L, 500L}) EXPECT_EQ(lamp->FlickerAt(f), 1.f) << "a steady bulb";
  lamp->flicker = twin->flicker = other->flicker = 0.8f;
  float lo = 1, hi = 0;
  int changes = 0, differ = 0;
  for (long f = 0; f < 1200; ++f) {
    float v = lamp->FlickerAt(f);
    EXPECT_EQ(v, twin->FlickerAt(f));
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    changes += v != lamp->FlickerAt(f + 1) ? 1 : 0;
    differ += std::fabs(v - other->FlickerAt(f)) > 0.05f ? 1 : 0;
  }
  EXPECT_GE(lo, 0.1f);
  EXPECT_LT(lo, 0.4f) << "no burst in 20 seconds";
  EXPECT_GT(hi, 0.9f);
  EXPECT_GT(changes, 600);
  EXPECT_GT(differ, 300);

  // Drawn: a wall lit by the lamp, at a frame where the bulb is bright and one where it dips.
  lamp->type = LightType::Point;
  lamp->range = 6;
  lamp->intensity = 1;
  lamp->transform().SetLocalPosition({0, 0, 2});
  Box("Wall", {0, 0, 4}, {0.8f, 0.8f, 0.8f, 1})->transform().SetLocalScale({6, 4, 0.1f});
  long bright = -1, dim = -1;
  for (long f = engine->frameCount() + 1; f < engine->frameCount() + 1200; ++f) {
    float v = lamp->FlickerAt(f);
    if (bright < 0 && v > 0.9f) bright = f;
    if (dim < 0 && v < 0.5f) dim = f;
  }
  ASSERT_GT(bright, 0);
  ASSERT_GT(dim, 0);
  auto lightAt = [&](long frame) {
    while (engine->frameCount() < frame) engine->Frame();
    return Luma(Draw(), kW / 2, kH / 2);
  };
  float a = lightAt(std::min(bright, dim)), b = lightAt(std::max(bright, dim));
  float brightLuma = bright < dim ? a : b, dimLuma = bright < dim ? b : a;
  EXPECT_GT(brightLuma, 0.2f);
  EXPECT_LT(dimLuma, brightLuma * 0.75f);
}

// The preset is kept under "QualityPreset" and read back by the next run; a value that is no
// preset is said once and Low, the default, is used.
TEST_F(RenderTest, TheQualityPresetIsAPreferenceThatSticks) {
  Restart(true);
  EXPECT_EQ(ParseQuality("high"), Quality::High);
  EXPECT_EQ(ParseQuality("Low"), Quality::Low);
  EXPECT_FALSE(ParseQuality("Ultra"));
  SimpleStage();
  Draw();
  EXPECT_EQ(renderer().quality(), Quality::Low);
  renderer().SetQuality(Quality::High);
  EXPECT_EQ(engine->prefs().GetString(Renderer::kQualityPref), "High");
  renderer().SetQuality(Quality::Low, false);  // for this run only (the --quality flag)
  EXPECT_EQ(engine->prefs().GetString(Renderer::kQualityPref), "High");

  Restart(true);
  SimpleStage();
  Draw();
  EXPECT_EQ(renderer().quality(), Quality::High);
  engine->prefs().SetString(Renderer::kQualityPref, "Ultra");
  Restart(true);
  SimpleStage();
  Draw();
  EXPECT_EQ(renderer().quality(), Quality::Low);
  EXPECT_EQ(log->Count("QualityPreset 'Ultra' is not Low, Medium or High"), 1);
}

}  // namespace
}  // namespace wh
