#include <vector>

#include "ui_fixture.h"

namespace wh::test {
namespace {

// Records what a pad receives, in the pad's local coordinates.
class Pad : public Component,
            public PointerDownHandler,
            public DragHandler,
            public PointerUpHandler {
 public:
  std::vector<std::string> events;
  std::vector<Vec2> local;
  Vec2 lastDelta;
  void Record(const char* what, const PointerEventData& e) {
    events.push_back(what);
    Vec2 p;
    ScreenPointToLocalPointInRectangle(GetComponent<RectTransform>(), e.position,
                                       e.pressEventCamera, &p);
    local.push_back(p);
    lastDelta = e.delta;
  }
  void OnPointerDown(const PointerEventData& e) override { Record("down", e); }
  void OnDrag(const PointerEventData& e) override { Record("drag", e); }
  void OnPointerUp(const PointerEventData& e) override { Record("up", e); }
};

class Counter : public Component {
 public:
  int clicks = 0;
  float last = -1;
  void Click() { ++clicks; }
  void Value(float v) { last = v; }
};
WH_COMPONENT(Counter) {
  t.Op("Click", &Counter::Click).Op("Value", &Counter::Value);
}

TEST_F(UITest, ClicksReachTheTopmostInteractableButton) {
  GameObject* canvas = MakeCanvas("Canvas");
  Image* backImg = MakeImage("Back", canvas, {300, 300});
  auto* back = backImg->gameObject()->AddComponent<Button>();
  Image* frontImg = MakeImage("Front", canvas, {100, 100});  // later sibling: on top
  auto* front = frontImg->gameObject()->AddComponent<Button>();
  // A label inside the front button: not a target itself, so the button under it is hit.
  auto* label = MakeRect("Label", front->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  label->gameObject()->AddComponent<Text>()->text = "OK";
  int backClicks = 0, frontClicks = 0;
  back->onClick.AddListener([&] { ++backClicks; });
  front->onClick.AddListener([&] { ++frontClicks; });
  Frames(1);
  Vec2 centre{640, 360};

  Tap(centre);
  EXPECT_EQ(frontClicks, 1);
  EXPECT_EQ(backClicks, 0);

  // A group that lets the pointer through: the button below gets it.
  auto* group = front->gameObject()->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  Tap(centre);
  EXPECT_EQ(frontClicks, 1);
  EXPECT_EQ(backClicks, 1);

  // A non-interactable button takes the pointer but ignores the click, and shows disabled.
  group->blocksRaycasts = true;
  front->interactable = false;
  Frames(1);
  EXPECT_FLOAT_EQ(frontImg->displayedColor().w, 0.5f);
  Tap(centre);
  EXPECT_EQ(frontClicks, 1);
  EXPECT_EQ(backClicks, 1);

  // Nor does a button under a non-interactable group.
  front->interactable = true;
  group->interactable = false;
  Tap(centre);
  EXPECT_EQ(frontClicks, 1);

  // Released elsewhere: no click.
  group->interactable = true;
  Down(centre);
  Up({10, 10});
  EXPECT_EQ(frontClicks, 1);
  Tap(centre);
  EXPECT_EQ(frontClicks, 2);
}

TEST_F(UITest, HigherCanvasWinsAndScenePressTintsTheImage) {
  GameObject* low = MakeCanvas("Low", 0);
  GameObject* high = MakeCanvas("High", 3);
  Image* hi = MakeImage("HiImg", high, {50, 50});
  Image* lo = MakeImage("LoImg", low, {50, 50});  // later in the scene, lower canvas
  auto* hiButton = hi->gameObject()->AddComponent<Button>();
  lo->gameObject()->AddComponent<Button>();
  auto* counter = Make("Counter")->AddComponent<Counter>();
  hiButton->onClick.calls.push_back(
      {Ref<GameObject>(counter->gameObject()), "Counter", "Click", {}, false});
  EXPECT_EQ(UISystem::Get().Raycast({640, 360}), hi->gameObject());
  Frames(1);
  Down({640, 360});
  EXPECT_FLOAT_EQ(hi->displayedColor().x, hiButton->pressedColor.x);
  Up({640, 360});
  EXPECT_FLOAT_EQ(hi->displayedColor().x, 1);
  EXPECT_EQ(counter->clicks, 1);
}

TEST_F(UITest, ADisabledButtonFadesWithItsLabel) {
  GameObject* canvas = MakeCanvas("Canvas");
  Image* img = MakeImage("Continue", canvas, {200, 60});
  auto* button = img->gameObject()->AddComponent<Button>();
  RectTransform* lr = MakeRect("Label", img->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  Text* label = lr->gameObject()->AddComponent<Text>();
  label->text = "Continue";
  label->color = {1, 1, 1, 1};
  button->interactable = false;
  Frames(1);
  EXPECT_FLOAT_EQ(img->displayedColor().w, button->disabledColor.w);
  EXPECT_FLOAT_EQ(label->displayedColor().w, button->disabledColor.w);
  EXPECT_FLOAT_EQ(label->displayedColor().x, 1);  // faded, not recoloured
  button->interactable = true;
  Frames(1);
  EXPECT_FLOAT_EQ(img->displayedColor().w, 1);
  EXPECT_FLOAT_EQ(label->displayedColor().w, 1);
}

TEST_F(UITest, DragAndUpGoToThePressedObjectInPivotCoordinates) {
  GameObject* canvas = MakeCanvas("Canvas");
  RectTransform* rt = MakeRect("Pad", canvas, {0, 0}, {0, 0}, {0.5f, 0.5f}, {200, 200}, {200, 200});
  rt->gameObject()->AddComponent<Image>();
  auto* pad = rt->gameObject()->AddComponent<Pad>();
  Image* other = MakeImage("Other", canvas, {100, 100});  // elsewhere on screen
  auto* otherPad = other->gameObject()->AddComponent<Pad>();

  Down({200, 200});
  Move({300, 200});  // the pad's right edge
  Move({640, 360});  // over the other pad, far outside: still this pad's drag
  Up({640, 360});
  EXPECT_EQ(pad->events, (std::vector<std::string>{"down", "drag", "drag", "up"}));
  EXPECT_TRUE(otherPad->events.empty());
  ASSERT_EQ(pad->local.size(), 4u);
  EXPECT_NEAR(pad->local[0].x, 0, 1e-4f);
  EXPECT_NEAR(pad->local[1].x / rt->width(), 0.5f, 1e-5f);  // centred pivot: edge is half
  EXPECT_NEAR(pad->local[2].x, 440, 1e-4f);
  EXPECT_NEAR(pad->local[2].y, 160, 1e-4f);
  EXPECT_EQ(pad->lastDelta, Vec2(0, 0));

  // Two fingers at once keep their own targets.
  Down({200, 200}, 1);
  Down({640, 360}, 2);
  Move({210, 200}, 1);
  Up({210, 200}, 1);
  Up({640, 360}, 2);
  EXPECT_EQ(otherPad->events, (std::vector<std::string>{"down", "up"}));
  EXPECT_EQ(pad->events.size(), 7u);
  EXPECT_EQ(pad->lastDelta, Vec2(0, 0));
}

TEST_F(UITest, PressedObjectDestroyedBeforeRelease) {
  GameObject* canvas = MakeCanvas("Canvas");
  Image* img = MakeImage("Pad", canvas, {100, 100});
  img->gameObject()->AddComponent<Pad>();
  Down({640, 360});
  engine->Destroy(img->gameObject());
  Frames(1);
  Move({650, 360});
  Up({650, 360});
  EXPECT_EQ(Errors(), 0);
}

TEST_F(UITest, SliderClampsAndRaisesOncePerChange) {
  GameObject* canvas = MakeCanvas("Canvas");
  RectTransform* rt =
      MakeRect("Slider", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 20});
  rt->gameObject()->AddComponent<Image>();
  RectTransform* fill = MakeRect("Fill", rt->gameObject(), {0, 0}, {1, 1}, {0, 0.5f}, {0, 0});
  auto* slider = rt->gameObject()->AddComponent<Slider>();
  slider->minValue = 0;
  slider->maxValue = 100;
  slider->fillRect = fill;
  auto* counter = Make("Counter")->AddComponent<Counter>();
  // Bound in scene data without an argument: it receives the value.
  slider->onValueChanged.calls.calls.push_back(
      {Ref<GameObject>(counter->gameObject()), "Counter", "Value", {}, false});
  std::vector<float> seen;
  slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  Frames(1);

  slider->value = 150;
  EXPECT_FLOAT_EQ(slider->value, 100);
  slider->value = 120;  // clamps to the same value: no event
  slider->value = -5;
  EXPECT_EQ(seen, (std::vector<float>{100, 0}));
  EXPECT_FLOAT_EQ(counter->last, 0);

  slider->wholeNumbers = true;
  slider->value = 41.6f;
  slider->value = 42.2f;  // rounds to 42 again
  EXPECT_EQ(seen, (std::vector<float>{100, 0, 42}));
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.42f);

  slider->SetValueWithoutNotify(10);
  EXPECT_EQ(seen.size(), 3u);

  // Dragging along the slider: the left quarter, then past its right end.
  Down({590, 360});
  Move({740, 360});
  Move({741, 360});  // still 100: no second event
  Up({741, 360});
  EXPECT_EQ(seen, (std::vector<float>{100, 0, 42, 25, 100}));
  EXPECT_FLOAT_EQ(counter->last, 100);
}

}  // namespace
}  // namespace wh::test
