// What a slider shows: the standard parts it builds when given none, a fill and a handle that
// follow the value, and the value beside it.
#include "ui_fixture.h"

namespace wh::test {
namespace {

struct ShownCase {
  float minValue, maxValue;
  Slider::ValueFormat format;
  float value;
  const char* label;
  float fraction;  // of the track the fill covers
};

class SliderShowsTest : public UITest, public ::testing::WithParamInterface<ShownCase> {
 protected:
  // A 200 x 20 slider in the middle of the screen, x 540..740.
  Slider* MakeSlider(const ShownCase& c) {
    GameObject* canvas = MakeCanvas("Canvas");
    RectTransform* rt = MakeRect("S", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 20});
    auto* s = rt->gameObject()->AddComponent<Slider>();
    s->minValue = c.minValue;
    s->maxValue = c.maxValue;
    s->valueFormat = c.format;
    Frames(1);
    return s;
  }
  Rect ScreenRectOf(const char* path) {
    GameObject* o = engine->Find(path);
    EXPECT_TRUE(o) << path;
    return o ? o->GetComponent<RectTransform>()->screenRect() : Rect{};
  }
};

TEST_P(SliderShowsTest, FillHandleAndValueFollowTheValue) {
  const ShownCase& c = GetParam();
  Slider* s = MakeSlider(c);
  ASSERT_TRUE(s->fillRect && s->handleRect && s->valueText);
  s->value = c.value;
  Rect track = ScreenRectOf("Canvas/S/Track");
  Rect fill = ScreenRectOf("Canvas/S/Track/Fill");
  Rect handle = ScreenRectOf("Canvas/S/Handle");
  EXPECT_NEAR(track.width, 200, 1e-3f);
  EXPECT_NEAR(fill.x, 540, 1e-3f);
  EXPECT_NEAR(fill.width, 200 * c.fraction, 1e-3f);
  EXPECT_NEAR(handle.x + handle.width / 2, 540 + 200 * c.fraction, 1e-3f);
  EXPECT_EQ(s->valueText->text, c.label);
  // The value sits right of the track, not over it.
  EXPECT_GE(ScreenRectOf("Canvas/S/Value").x, 740);

  // Dragging to three quarters of the way moves all three.
  Down({540 + 150, 360}, -1);
  Up({540 + 150, 360}, -1);
  EXPECT_NEAR(s->normalizedValue(), 0.75f, 1e-4f);
  EXPECT_NEAR(ScreenRectOf("Canvas/S/Track/Fill").width, 150, 1e-3f);
  EXPECT_EQ(s->valueText->text, s->valueLabel());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SliderShowsTest,
    ::testing::Values(ShownCase{0, 1, Slider::ValueFormat::Percent, 0.8f, "80 %", 0.8f},
                      ShownCase{0, 1, Slider::ValueFormat::Percent, 0, "0 %", 0},
                      ShownCase{10, 150, Slider::ValueFormat::Whole, 50, "50", 40.f / 140},
                      ShownCase{10, 150, Slider::ValueFormat::Whole, 149.6f, "150", 139.6f / 140}));

TEST_F(UITest, SliderWithPartsOfItsOwnBuildsNone) {
  GameObject* canvas = MakeCanvas("Canvas");
  RectTransform* rt = MakeRect("S", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 20});
  RectTransform* fill = MakeRect("Bar", rt->gameObject(), {0, 0}, {1, 1}, {0, 0.5f}, {0, 0});
  auto* s = rt->gameObject()->AddComponent<Slider>();
  s->fillRect = fill;
  Frames(1);
  EXPECT_EQ(rt->gameObject()->children().size(), 1u);
  EXPECT_FALSE(s->valueText);
}

}  // namespace
}  // namespace wh::test
