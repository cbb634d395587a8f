#include "platform/core/scene.h"
#include "ui_fixture.h"

namespace wh::test {
namespace {

TEST_F(UITest, AnchorsAndPivotFollowTheScreenSize) {
  GameObject* canvas = MakeCanvas("Canvas");
  // Pinned to the bottom-right corner by its right edge, pivot at its right.
  RectTransform* corner = MakeRect("Corner", canvas, {1, 0}, {1, 0}, {1, 0}, {200, 100}, {-10, 20});
  // Stretched over the top half with 10 units of margin on each side.
  RectTransform* band = MakeRect("Band", canvas, {0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {-20, -20});
  // A child centred in the band, offset up.
  RectTransform* child = MakeRect("Child", band->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                  {0.5f, 0.5f}, {40, 30}, {0, 10});

  struct Case {
    int w, h;
    Rect corner, band, child;
  } cases[] = {
      {1280, 720, {1070, 20, 200, 100}, {10, 370, 1260, 340}, {620, 535, 40, 30}},
      {800, 1280, {590, 20, 200, 100}, {10, 650, 780, 620}, {380, 955, 40, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    UISystem::SetScreenSize(c.w, c.h);
    ExpectRect(corner->screenRect(), c.corner.x, c.corner.y, c.corner.width, c.corner.height);
    ExpectRect(band->screenRect(), c.band.x, c.band.y, c.band.width, c.band.height);
    ExpectRect(child->screenRect(), c.child.x, c.child.y, c.child.width, c.child.height);
  }
  ExpectRect(corner->rect(), -200, 0, 200, 100);  // relative to the pivot
  EXPECT_FLOAT_EQ(band->width(), 780);
}

TEST_F(UITest, CanvasScalerMatchesWidthOrHeight) {
  GameObject* canvas = MakeCanvas("Canvas", 0, {1920, 1080}, 0);
  auto* scaler = canvas->GetComponent<CanvasScaler>();
  RectTransform* box = MakeRect("Box", canvas, {0, 0}, {0, 0}, {0, 0}, {100, 100});
  struct Case {
    int w, h;
    float match, scale;
  } cases[] = {{1920, 1080, 0, 1},
               {960, 540, 0, 0.5f},
               {1080, 1920, 0, 0.5625f},
               {1080, 1920, 1, 16.f / 9.f},
               {3840, 1080, 0.5f, 1.41421356f}};
  for (const Case& c : cases) {
    UISystem::SetScreenSize(c.w, c.h);
    scaler->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->GetComponent<Canvas>()->scaleFactor(), c.scale, 1e-4f) << c.w << "x" << c.h;
    EXPECT_NEAR(box->screenRect().width, 100 * c.scale, 1e-3f);
  }
  // The canvas covers the screen in its own units.
  UISystem::SetScreenSize(960, 540);
  scaler->matchWidthOrHeight = 0;
  EXPECT_FLOAT_EQ(canvas->GetComponent<RectTransform>()->width(), 1920);
}

TEST_F(UITest, LocalPointIsMeasuredFromThePivot) {
  GameObject* canvas = MakeCanvas("Canvas", 0, {640, 360});  // scale 2 at 1280 x 720
  RectTransform* pad =
      MakeRect("Pad", canvas, {0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, {100, 100});
  Vec2 local;
  // The pad's centre is at (200, 200) on screen; its right edge 100 pixels further.
  ASSERT_TRUE(ScreenPointToLocalPointInRectangle(pad, {300, 200}, &local));
  EXPECT_NEAR(local.x / pad->width(), 0.5f, 1e-5f);
  EXPECT_NEAR(local.y, 0, 1e-5f);
  // The same rectangle with its pivot at the bottom-left corner: the edge is a whole width away.
  pad->pivot = {0, 0};
  pad->anchoredPosition = {50, 50};
  ExpectRect(pad->screenRect(), 100, 100, 200, 200);
  ASSERT_TRUE(ScreenPointToLocalPointInRectangle(pad, {300, 200}, &local));
  EXPECT_NEAR(local.x, 100, 1e-4f);
  EXPECT_NEAR(local.y, 50, 1e-4f);
  EXPECT_FALSE(ScreenPointToLocalPointInRectangle(nullptr, {0, 0}, &local));
}

TEST_F(UITest, FillAmountClampsAndCutsTheQuad) {
  GameObject* canvas = MakeCanvas("Canvas");
  Image* bar = MakeImage("Bar", canvas, {200, 20});
  bar->fillAmount = 1.7f;
  EXPECT_FLOAT_EQ(bar->fillAmount, 1);
  bar->fillAmount = -3;
  EXPECT_FLOAT_EQ(bar->fillAmount, 0);
  EXPECT_TRUE(UISystem::Get().BuildDrawList().cmds.empty());  // nothing to draw at 0
  bar->fillAmount = 0.25f;
  UIDrawList list = UISystem::Get().BuildDrawList();
  ASSERT_EQ(list.cmds.size(), 1u);
  ExpectRect(list.cmds[0].rect, 540, 350, 50, 20);
  EXPECT_FLOAT_EQ(list.cmds[0].uv1.x, 0.25f);
}

TEST_F(UITest, DrawListIsBackToFrontWithGroupAlpha) {
  GameObject* top = MakeCanvas("Top", 5);
  GameObject* bottom = MakeCanvas("Bottom", -1);
  auto* group = bottom->AddComponent<CanvasGroup>();
  group->alpha = 0.5f;
  Image* a = MakeImage("A", bottom, {10, 10});
  Image* b = MakeImage("B", a->gameObject(), {10, 10});
  b->color = {1, 0, 0, 0.5f};
  Image* c = MakeImage("C", top, {10, 10});
  auto* inner = b->gameObject()->AddComponent<CanvasGroup>();
  inner->alpha = 0.5f;
  UIDrawList list = UISystem::Get().BuildDrawList();
  ASSERT_EQ(list.cmds.size(), 3u);
  EXPECT_FLOAT_EQ(list.cmds[0].color.w, 0.5f);    // A
  EXPECT_FLOAT_EQ(list.cmds[1].color.w, 0.125f);  // B: 0.5 x 0.5 x 0.5
  EXPECT_FLOAT_EQ(list.cmds[2].color.w, 1);       // C, on the higher canvas, last
  c->SetEnabled(false);
  a->gameObject()->SetActive(false);
  EXPECT_TRUE(UISystem::Get().BuildDrawList().cmds.empty());
}

TEST_F(UITest, PreserveAspectFitsTheSpriteInside) {
  GameObject* canvas = MakeCanvas("Canvas");
  Image* img = MakeImage("Pic", canvas, {200, 100});
  img->sprite = Sprite::Solid(50, 50, {1, 1, 1, 1});
  img->preserveAspect = true;
  UIDrawList list = UISystem::Get().BuildDrawList();
  ASSERT_EQ(list.cmds.size(), 1u);
  ExpectRect(list.cmds[0].rect, 590, 310, 100, 100);
}

}  // namespace
}  // namespace wh::test

namespace wh::test {
namespace {

TEST_F(UITest, MenusAreBuiltFromSceneData) {
  LoadError err;
  auto doc = JsonDocument::Parse(R"({ "objects": [
    { "name": "Canvas", "components": [
        { "type": "RectTransform" }, { "type": "Canvas", "sortingOrder": 2 },
        { "type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize",
          "referenceResolution": [640, 360], "matchWidthOrHeight": 1 },
        { "type": "CanvasGroup", "alpha": 0.5 } ],
      "children": [
        { "name": "Play", "components": [
            { "type": "RectTransform", "sizeDelta": [100, 40], "anchoredPosition": [0, -50] },
            { "type": "Image", "sprite": "builtin:panel", "color": [0.2, 0.4, 0.6], "fillAmount": 3 },
            { "type": "Button", "onClick": [ { "target": "Canvas/Play", "component": "Button",
                                               "op": "Press" } ] } ],
          "children": [
            { "name": "Label", "components": [
                { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
                { "type": "Text", "text": "Play", "fontSize": 20, "alignment": "MiddleCenter" } ] } ] },
        { "name": "Volume", "components": [
            { "type": "RectTransform", "sizeDelta": [200, 20] },
            { "type": "Slider", "minValue": 0, "maxValue": 10, "wholeNumbers": true, "value": 12 } ] } ] } ] })",
                                 "menu.scene.json", &err);
  ASSERT_TRUE(doc) << err.ToString();
  ASSERT_TRUE(engine->scenes().Instantiate(*doc, &err)) << err.ToString();
  Frames(1);
  GameObject* play = engine->Find("Canvas/Play");
  ASSERT_TRUE(play);
  Image* img = play->GetComponent<Image>();
  EXPECT_EQ(img->sprite->name(), "builtin:panel");
  EXPECT_FLOAT_EQ(img->fillAmount, 1);
  ExpectRect(play->GetComponent<RectTransform>()->screenRect(), 540, 220, 200, 80);  // scale 2
  EXPECT_FLOAT_EQ(engine->Find("Canvas/Volume")->GetComponent<Slider>()->value, 10);
  UIDrawList list = UISystem::Get().BuildDrawList();
  // The button (its rounded panel in nine pieces) and its label, then the slider's own parts:
  // track, fill, handle and "10".
  ASSERT_EQ(list.cmds.size(), 14u);
  EXPECT_FLOAT_EQ(list.cmds[0].color.w, 0.5f);
  EXPECT_EQ(list.cmds[9].kind, UIDrawCmd::Kind::Text);
  EXPECT_EQ(list.cmds[9].glyphCount, 4u);
  EXPECT_EQ(list.cmds[13].kind, UIDrawCmd::Kind::Text);
  EXPECT_EQ(list.cmds[13].glyphCount, 2u);
  // Bad values name the field.
  auto bad = JsonDocument::Parse(R"({ "objects": [ { "name": "T", "components": [
      { "type": "Text", "alignment": "Middle" } ] } ] })",
                                 "bad.scene.json", &err);
  ASSERT_TRUE(bad);
  EXPECT_FALSE(engine->scenes().Instantiate(*bad, &err));
  EXPECT_NE(err.ToString().find("alignment"), std::string::npos) << err.ToString();
}

// A rounded panel drawn wide and flat keeps round corners: nine quads, the corners square at the
// canvas's scale, only the middle stretched; too small a rect halves the corners instead.
TEST_F(UITest, ABorderedSpriteStretchesOnlyItsMiddle) {
  GameObject* canvas = MakeCanvas("Canvas", 0, {640, 360});  // scale 2 at 1280 x 720
  Image* img = MakeImage("Panel", canvas, {300, 60});
  img->sprite = UISystem::Get().sprite("builtin:panel");
  const int border = img->sprite->border;
  ASSERT_GT(border, 0);
  UIDrawList list = UISystem::Get().BuildDrawList();
  ASSERT_EQ(list.cmds.size(), 9u);
  const Rect whole = img->GetComponent<RectTransform>()->screenRect();
  const float k = std::min(2.f * border, whole.height / 2);
  float area = 0;
  for (const UIDrawCmd& c : list.cmds) area += c.rect.width * c.rect.height;
  EXPECT_NEAR(area, whole.width * whole.height, 1.f);
  // The first piece is the bottom-left corner (screen y runs up): the picture's last rows.
  ExpectRect(list.cmds[0].rect, whole.x, whole.y, k, k);
  EXPECT_FLOAT_EQ(list.cmds[0].uv0.x, 0);
  EXPECT_FLOAT_EQ(list.cmds[0].uv1.x, static_cast<float>(border) / img->sprite->width());
  EXPECT_FLOAT_EQ(list.cmds[0].uv1.y, 1);
  EXPECT_FLOAT_EQ(list.cmds[0].uv0.y, 1 - static_cast<float>(border) / img->sprite->height());
  ExpectRect(list.cmds[8].rect, whole.xMax() - k, whole.yMax() - k, k, k);
  EXPECT_FLOAT_EQ(list.cmds[8].uv1.x, 1);
  // A part filled or aspect-kept image stays one quad.
  img->fillAmount = 0.5f;
  EXPECT_EQ(UISystem::Get().BuildDrawList().cmds.size(), 1u);
}

}  // namespace
}  // namespace wh::test
