#pragma once
// Builds small canvases in code and drives them with pointer events, one frame per event.
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "support/engine_fixture.h"

namespace wh::test {

class UITest : public EngineTest {
 protected:
  UITest() { UISystem::SetScreenSize(1280, 720); }

  // A screen-space canvas; with a reference resolution it scales with the screen.
  GameObject* MakeCanvas(const std::string& name, int order = 0, Vec2 reference = {},
                         float match = 0) {
    GameObject* o = Make(name);
    o->AddComponent<RectTransform>();
    o->AddComponent<Canvas>()->sortingOrder = order;
    if (reference.x > 0) {
      auto* s = o->AddComponent<CanvasScaler>();
      s->referenceResolution = reference;
      s->matchWidthOrHeight = match;
    }
    return o;
  }

  RectTransform* MakeRect(const std::string& name, GameObject* parent, Vec2 anchorMin,
                          Vec2 anchorMax, Vec2 pivot, Vec2 size, Vec2 pos = {}) {
    GameObject* o = Make(name, parent);
    auto* r = o->AddComponent<RectTransform>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->pivot = pivot;
    r->sizeDelta = size;
    r->anchoredPosition = pos;
    return r;
  }

  // A centred image of the given size at a position relative to its parent's centre.
  Image* MakeImage(const std::string& name, GameObject* parent, Vec2 size, Vec2 pos = {}) {
    auto* r = MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size, pos);
    return r->gameObject()->AddComponent<Image>();
  }

  void Pointer(PointerEvent::Phase phase, Vec2 p, int id = 0) {
    engine->service<Input>().QueuePointer({phase, id, p});
    Frames(1);
  }
  void Down(Vec2 p, int id = 0) { Pointer(PointerEvent::Phase::Down, p, id); }
  void Move(Vec2 p, int id = 0) { Pointer(PointerEvent::Phase::Move, p, id); }
  void Up(Vec2 p, int id = 0) { Pointer(PointerEvent::Phase::Up, p, id); }
  void Tap(Vec2 p, int id = 0) {
    Down(p, id);
    Up(p, id);
  }
};

inline void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

}  // namespace wh::test
