#pragma once
// The user-interface service: screen size, pointer dispatch to the UI's components (after the
// input layer, in the input step), sprite and font caches, and the draw list the renderer draws.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/font.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/sprite.h"

namespace wh {

class Canvas;
class FocusGroup;
class Input;
struct PointerEvent;

// One thing to draw, in screen pixels (origin bottom left).
struct UIDrawCmd {
  enum class Kind { Quad, Text };
  Kind kind = Kind::Quad;
  Rect rect;                   // Quad: where it goes (already cut to the fill); Text: the label
  Color color{1, 1, 1, 1};     // alpha includes the canvas groups' alpha
  SpritePtr sprite;            // Quad: null draws a plain colour
  Vec2 uv0{0, 0}, uv1{1, 1};   // Quad: image-order UVs of the top-left and bottom-right corners
  float fillAmount = 1;        // Quad: for information; rect and uv1 already reflect it
  std::shared_ptr<Font> font;  // Text: the atlas to sample (font->atlas())
  size_t firstGlyph = 0, glyphCount = 0;  // Text: range in UIDrawList::glyphs
  const GameObject* object = nullptr;     // what it was made from (valid until objects change)
};

// Back to front: layers (root canvases and nested canvases that override sorting) by sort order,
// ties in hierarchy order; inside a layer, hierarchy order.
struct UIDrawList {
  std::vector<UIDrawCmd> cmds;
  std::vector<GlyphQuad> glyphs;
};

class UISystem : public EngineService {
 public:
  explicit UISystem(Engine& e);
  int order() const override { return -50; }  // after the input layer (-100)
  void OnInput() override;

  static UISystem& Get();  // the current engine's

  // The window sets this when it opens or resizes; headless runs keep 1280 x 720.
  static void SetScreenSize(int width, int height);
  static Vec2 ScreenSize();

  UIDrawList BuildDrawList() const;

  // The control under a resting mouse (hover), else null.
  GameObject* hovered() const { return hovered_.get(); }
  // The control that keys and gamepad work, while its focus is shown (after a key or stick
  // moved it; the mouse hides it again), else null.
  GameObject* focused() const { return focusShown_ ? focus_.get() : nullptr; }
  // Shows the focus on a control of the leading group (scripted input, tests).
  void Focus(GameObject* control);
  void FocusGroupShown(FocusGroup* g);
  void FocusGroupHidden(FocusGroup* g);
  // The shown group that takes the keys: the one shown last.
  FocusGroup* leadingGroup() const;
  // Whether a shown group's onCancel took Cancel in this frame. A key bound to Cancel and to a
  // game action (Esc: Pause) then closes the panel without also doing the action.
  bool cancelTakenThisFrame() const { return cancelFrame_ == engine_.frameCount(); }
  // Time a held direction waits before it repeats, then between repeats (real seconds).
  static constexpr double kRepeatDelay = 0.45, kRepeatRate = 0.15;
  static constexpr Color kFocusColor{1.f, 0.82f, 0.42f, 1.f};

  // The topmost object under the point that takes the pointer (image or text with raycastTarget,
  // not under a canvas group that lets it through), or null.
  GameObject* Raycast(Vec2 screenPoint) const;

  // Cached by name (see Codec<SpritePtr>); a missing file logs once and gives the placeholder.
  SpritePtr sprite(const std::string& name);
  std::shared_ptr<Font> font(const std::string& name);

 private:
  struct Press {
    Ref<GameObject> down, drag, click;
    Vec2 pressPosition, last;
  };
  void Dispatch(const PointerEvent& e);
  void Navigate(const Input& in);
  void Move(const std::vector<GameObject*>& controls, Vec2 dir);
  std::vector<Canvas*> SortedCanvases() const;

  Engine& engine_;
  Vec2 screen_{1280, 720};
  std::map<int, Press> presses_;
  Ref<GameObject> hovered_, focus_;
  bool focusShown_ = false;
  long cancelFrame_ = -1;
  std::vector<Ref<FocusGroup>> groups_;
  Vec2 heldDir_;
  double repeatAt_ = 0;
  std::map<std::string, SpritePtr> sprites_;
  std::map<std::string, std::shared_ptr<Font>> fonts_;
};

}  // namespace wh
