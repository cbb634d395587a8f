/*
 * Runs the interface of one engine: it finds what lies under the pointer, sends pointer events to
 * handlers, moves the keyboard and gamepad focus, and flattens the object tree into a draw list.
 * Hit testing and drawing share SortedCanvases but walk in opposite orders, so what is drawn last
 * is hit first. OnInput handles pointer events, then hover, then focus, because a pointer press
 * hides the focus that Navigate goes by. Sprites and fonts are looked up by name and kept after
 * the first request.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/paths.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/focus_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace wh {

namespace fs = std::filesystem;

namespace {
constexpr const char* kSystemFonts = "/usr/share/fonts/truetype/dejavu";

template <class I>
std::vector<I*> HandlersOn(GameObject* o) {
  // The handlers are gathered before any of them runs, so one that adds a component does not
  // disturb the loop over components().
  std::vector<I*> out;
  for (auto& c : o->components())
    if (c->enabled())
      if (auto* h = dynamic_cast<I*>(c.get())) out.push_back(h);
  return out;
}

// The nearest object from `o` upwards with a component implementing I.
template <class I>
GameObject* FindHandler(GameObject* o) {
  // The search starts at `o` itself, and a null `o`, from a ray that hit nothing, gives null. An
  // object whose handlers are all disabled is passed over in favour of its parents.
  for (; o; o = o->parent())
    if (o->activeInHierarchy() && !HandlersOn<I>(o).empty()) return o;
  return nullptr;
}

// Colour plays no part here, so a fully transparent image still takes the pointer; sliders rely on
// that.
bool TakesPointer(GameObject& o) {
  if (auto* img = o.GetComponent<Image>(); img && img->enabled() && img->raycastTarget) return true;
  if (auto* t = o.GetComponent<Text>(); t && t->enabled() && t->raycastTarget) return true;
  return false;
}

// A canvas below the layer being walked that draws in a layer of its own.
bool NestedLayer(const GameObject& o, bool layerRoot) {
  // The canvas a walk starts from begins a layer too, so without this flag each walk would stop at
  // its own root.
  if (layerRoot) return false;
  auto* c = o.GetComponent<Canvas>();
  return c && c->startsLayer();
}

// Topmost first: later siblings, and children before their parent.
GameObject* HitIn(GameObject& o, Vec2 p, bool layerRoot = false) {
  if (!o.activeInHierarchy() || NestedLayer(o, layerRoot)) return nullptr;
  // A nested layer also obeys the canvas groups above it.
  if (layerRoot && !CanvasGroup::BlocksRaycasts(&o)) return nullptr;
  for (auto* g : o.GetComponents<CanvasGroup>())
    if (g->enabled() && !g->blocksRaycasts) return nullptr;
  auto& ch = o.children();
  // The parent's rectangle is not tested before its children, so a child that sticks out of its
  // parent can still be hit.
  for (auto it = ch.rbegin(); it != ch.rend(); ++it)
    if (GameObject* h = HitIn(**it, p)) return h;
  if (TakesPointer(o))
    if (auto* rt = o.GetComponent<RectTransform>(); rt && rt->screenRect().Contains(p)) return &o;
  return nullptr;
}
}  // namespace

UISystem::UISystem(Engine& e) : engine_(e) {}

// Needs a current engine, unlike ScreenSize, which falls back to 1280 by 720 without one.
UISystem& UISystem::Get() {
  return Engine::current()->service<UISystem>();
}

void UISystem::SetScreenSize(int width, int height) {
  // At least 1 by 1, so a window reported as 0 by 0 never gives an empty screen.
  Get().screen_ = {static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1))};
}

Vec2 UISystem::ScreenSize() {
  Engine* e = Engine::current();
  return e ? e->service<UISystem>().screen_ : Vec2{1280, 720};
}

std::vector<Canvas*> UISystem::SortedCanvases() const {
  std::vector<Canvas*> layers;  // in hierarchy order, which breaks ties
  engine_.ForEachObject([&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    if (auto* c = o.GetComponent<Canvas>(); c && c->startsLayer()) layers.push_back(c);
  });
  // Lowest order first, which is the drawing order. Canvases A, B and C with orders 0, 5 and 0
  // come out as A, C, B; the sort must be stable to keep A before C.
  std::stable_sort(layers.begin(), layers.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return layers;
}

GameObject* UISystem::Raycast(Vec2 p) const {
  auto canvases = SortedCanvases();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
    if (GameObject* h = HitIn(*(*it)->gameObject(), p, true)) return h;
  return nullptr;
}

void UISystem::OnInput() {
  Input* in = engine_.findService<Input>();
  if (!in) return;
  for (const PointerEvent& e : in->pointerEvents()) {
    if (e.phase == PointerEvent::Phase::Down) focusShown_ = false;  // the pointer took over
    Dispatch(e);
  }
  Vec2 at;
  // Looked up after the events, so the hover reflects whatever their handlers have just shown or
  // hidden.
  hovered_ = in->hoverPosition(&at) ? FindHandler<PointerClickHandler>(Raycast(at)) : nullptr;
  Navigate(*in);
}

// ---- keyboard and gamepad focus ----

namespace {
bool Workable(GameObject& o) {
  if (auto* b = o.GetComponent<Button>(); b && b->enabled() && b->IsInteractable()) return true;
  if (auto* s = o.GetComponent<Slider>();
      s && s->enabled() && s->interactable && CanvasGroup::Interactable(&o))
    return true;
  return false;
}

// The shown controls of a group in hierarchy order; groups inside it keep their own.
void Controls(GameObject& o, const FocusGroup* group, std::vector<GameObject*>& out) {
  if (!o.activeInHierarchy()) return;
  // `g != group` lets the walk enter the group it was started for. A disabled inner group does not
  // separate its controls from the outer one.
  if (auto* g = o.GetComponent<FocusGroup>(); g && g != group && g->enabled()) return;
  // Centre and the focus frame use the RectTransform without checking for it, so a control without
  // one must not get into the list.
  if (o.GetComponent<RectTransform>() && Workable(o)) out.push_back(&o);
  for (auto& ch : o.children()) Controls(*ch, group, out);
}

Vec2 Centre(GameObject* o) {
  return o->GetComponent<RectTransform>()->screenRect().center();
}
}  // namespace

void UISystem::FocusGroupShown(FocusGroup* g) {
  // Removing the group first keeps it in the list once and moves a group shown again to the end,
  // where leadingGroup looks first.
  FocusGroupHidden(g);
  groups_.emplace_back(g);
}

void UISystem::FocusGroupHidden(FocusGroup* g) {
  // Empty references are swept out along the way, so groups that are gone do not pile up.
  std::erase_if(groups_, [&](const Ref<FocusGroup>& r) { return !r || r.get() == g; });
}

FocusGroup* UISystem::leadingGroup() const {
  for (auto it = groups_.rbegin(); it != groups_.rend(); ++it)
    if (FocusGroup* g = it->get(); g && g->isActiveAndEnabled()) return g;
  return nullptr;
}

// The control is not checked here; the next Navigate replaces it if it is not among the leading
// group's controls.
void UISystem::Focus(GameObject* control) {
  focus_ = control;
  focusShown_ = control != nullptr;
}

void UISystem::Navigate(const Input& in) {
  FocusGroup* g = leadingGroup();
  if (!g) {
    focusShown_ = false;
    return;
  }
  std::vector<GameObject*> controls;
  Controls(*g->gameObject(), g, controls);
  auto first = [&]() -> GameObject* {
    GameObject* f = g->firstSelected.get();
    if (f && std::find(controls.begin(), controls.end(), f) != controls.end()) return f;
    return controls.empty() ? nullptr : controls.front();
  };
  // Checked on each call, so a control that was hidden, disabled or left behind in another group
  // loses the focus before a key can act on it.
  if (std::find(controls.begin(), controls.end(), focus_.get()) == controls.end()) {
    // A panel opened from the keys takes the focus to its first control; after the mouse it
    // waits for a key.
    focus_ = focusShown_ ? first() : nullptr;
    focusShown_ = focus_ != nullptr;
  }

  // A direction acts when it changes, then repeats while held.
  float h = in.GetAxis("Horizontal"), v = in.GetAxis("Vertical");
  // Stays zero until an axis reaches half way. The larger axis then wins, and a tie goes to the
  // horizontal: (0.6, 0.8) gives (0, 1), (-0.7, 0.7) gives (-1, 0).
  Vec2 dir;
  if (std::abs(h) >= 0.5f || std::abs(v) >= 0.5f)
    dir = std::abs(h) >= std::abs(v) ? Vec2{h > 0 ? 1.f : -1.f, 0} : Vec2{0, v > 0 ? 1.f : -1.f};
  bool step = false;
  double now = engine_.realtime();
  // Letting go also counts as a change, but to a zero direction, so it makes no step; pressing the
  // same way again then acts at once.
  if (dir.x != heldDir_.x || dir.y != heldDir_.y) {
    step = dir.x != 0 || dir.y != 0;
    repeatAt_ = now + kRepeatDelay;
  } else if ((dir.x != 0 || dir.y != 0) && now >= repeatAt_) {
    step = true;
    repeatAt_ = now + kRepeatRate;
  }
  // Stored before the returns below, so a direction used up by one of them is not taken for a new
  // press on the next call.
  heldDir_ = dir;
  bool submit = in.GetButtonDown("Submit");
  if (in.GetButtonDown("Cancel")) {
    // The frame is noted only when the group has something to run on cancel, and before running
    // it, so code called from there already sees it.
    if (!g->onCancel.empty()) cancelFrame_ = engine_.frameCount();
    engine_.Guard(g, "Cancel", [&] { g->Cancel(); });
    // Cancel wins over a submit or a step in the same call; the callback may have closed the group
    // that `controls` was made from.
    return;
  }
  if (!step && !submit) return;
  if (!focus_ || !focusShown_) {
    // The first key only shows where the focus is.
    if (!focus_) focus_ = first();
    focusShown_ = focus_ != nullptr;
    return;
  }
  if (submit) {
    if (auto* b = focus_->GetComponent<Button>()) {
      b->ShowPressed();
      engine_.Guard(b, "Press", [&] { b->Press(); });
    }
    // Submit ends here even on a slider, which has nothing to press.
    return;
  }
  if (auto* s = focus_->GetComponent<Slider>(); s && dir.x != 0) {
    // A twentieth of the range per step: 0.05 for 0 to 1. With whole numbers, 0 to 100 gives 5,
    // while 0 to 10 would give 0.5, which rounding could swallow, so the step is at least 1.
    float stepSize = s->wholeNumbers ? std::max(1.f, (s->maxValue - s->minValue) / 20)
                                     : (s->maxValue - s->minValue) / 20;
    // Assigning to `value` goes through the slider's own setter, which clamps at the ends and
    // raises onValueChanged. Left and right are used up here, so only up and down leave a slider.
    s->value = s->value + dir.x * stepSize;
    return;
  }
  Move(controls, dir);
}

// The nearest control in the direction, preferring those in line with the focus.
void UISystem::Move(const std::vector<GameObject*>& controls, Vec2 dir) {
  Vec2 from = Centre(focus_.get());
  GameObject* best = nullptr;
  float bestScore = 0;
  for (GameObject* c : controls) {
    if (c == focus_.get()) continue;
    Vec2 d = Centre(c) - from;
    float along = d.x * dir.x + d.y * dir.y;
    // Controls behind, level with or barely ahead of the focus are no candidates. When none is
    // left the focus stays put; it does not wrap round.
    if (along <= 1) continue;
    float across = std::abs(d.x * dir.y - d.y * dir.x);
    // Sideways distance counts double. Moving right, a control 100 ahead in line scores 100, while
    // one 60 ahead and 40 to the side scores 60 + 80 = 140 and loses. Equal scores keep the
    // earlier control in the hierarchy.
    float score = along + 2 * across;
    if (!best || score < bestScore) {
      best = c;
      bestScore = score;
    }
  }
  if (best) focus_ = best;
}

void UISystem::Dispatch(const PointerEvent& e) {
  auto call = [&]<class I>(GameObject* target, const char* what, PointerEventData& d,
                           void (I::*fn)(const PointerEventData&)) {
    if (!target) return;
    for (I* h : HandlersOn<I>(target)) {
      // The handler interfaces are separate from Component, so Guard's component is found by a
      // cast across the object.
      auto* c = dynamic_cast<Component*>(h);
      engine_.Guard(c, what, [&] { (h->*fn)(d); });
    }
  };
  PointerEventData d;
  d.pointerId = e.id;
  d.position = e.position;
  switch (e.phase) {
    case PointerEvent::Phase::Down: {
      Press p;
      p.pressPosition = p.last = e.position;
      GameObject* hit = Raycast(e.position);
      GameObject* down = FindHandler<PointerDownHandler>(hit);
      GameObject* click = FindHandler<PointerClickHandler>(hit);
      // An object that only handles clicks still counts as pressed and is the one considered for
      // OnPointerUp, but OnPointerDown below goes to `down` alone. Press, click and drag can
      // belong to different objects, such as a button inside a draggable panel.
      p.down = down ? down : click;
      p.click = click;
      p.drag = FindHandler<DragHandler>(hit);
      presses_[e.id] = p;
      d.pressPosition = e.position;
      d.pointerPress = p.down.get();
      call(down, "OnPointerDown", d, &PointerDownHandler::OnPointerDown);
      break;
    }
    case PointerEvent::Phase::Move: {
      auto it = presses_.find(e.id);
      // A move without a recorded press is not a drag; hovering is handled in OnInput.
      if (it == presses_.end()) return;
      Press& p = it->second;
      d.pressPosition = p.pressPosition;
      d.delta = e.position - p.last;
      d.pointerPress = p.down.get();
      p.last = e.position;
      // The drag goes to the object found at the press, so a slider keeps following the pointer
      // after it leaves the rectangle.
      if (d.delta.x != 0 || d.delta.y != 0) call(p.drag.get(), "OnDrag", d, &DragHandler::OnDrag);
      break;
    }
    case PointerEvent::Phase::Up: {
      auto it = presses_.find(e.id);
      if (it == presses_.end()) return;
      // Copied because the entry is erased before the handlers run, which leaves the pointer's id
      // free whatever they do.
      Press p = it->second;
      presses_.erase(it);
      d.pressPosition = p.pressPosition;
      d.delta = e.position - p.last;
      d.pointerPress = p.down.get();
      call(p.down.get(), "OnPointerUp", d, &PointerUpHandler::OnPointerUp);
      // A click needs the release over the object that took the press.
      GameObject* click = p.click.get();
      if (click && FindHandler<PointerClickHandler>(Raycast(e.position)) == click)
        call(click, "OnPointerClick", d, &PointerClickHandler::OnPointerClick);
      break;
    }
  }
}

namespace {
struct Builder {
  UIDrawList& out;

  void Node(GameObject& o, float alpha, bool layerRoot = false) {
    if (!o.activeInHierarchy() || NestedLayer(o, layerRoot)) return;
    for (auto* g : o.GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      // Nested groups multiply: 0.5 inside 0.5 gives 0.25. A group that ignores its parents starts
      // again from its own alpha, here 0.5.
      alpha = g->ignoreParentGroups ? Clamp01(g->alpha) : alpha * Clamp01(g->alpha);
    }
    if (auto* rt = o.GetComponent<RectTransform>()) {
      if (auto* img = o.GetComponent<Image>(); img && img->enabled()) AddImage(*img, *rt, alpha);
      if (auto* t = o.GetComponent<Text>(); t && t->enabled() && !t->text.empty())
        AddText(*t, alpha);
    }
    // Children come after their parent's image and text, and later siblings after earlier ones, so
    // they cover them.
    for (auto& ch : o.children()) Node(*ch, alpha);
  }

  void AddImage(const Image& img, const RectTransform& rt, float alpha) {
    UIDrawCmd c;
    c.kind = UIDrawCmd::Kind::Quad;
    c.object = img.gameObject();
    c.color = img.displayedColor();
    c.color.w *= alpha;
    c.sprite = img.activeSprite();
    c.rect = rt.screenRect();
    c.fillAmount = img.fillAmount;
    // Nothing visible would come of these, and the aspect code below divides by the rectangle's
    // height.
    if (c.color.w <= 0 || c.fillAmount <= 0 || c.rect.width <= 0 || c.rect.height <= 0) return;
    if (img.preserveAspect && c.sprite && c.sprite->width() > 0 && c.sprite->height() > 0) {
      float sa = static_cast<float>(c.sprite->width()) / c.sprite->height();
      float ra = c.rect.width / c.rect.height;
      // A 100 by 50 sprite (sa = 2) in a 300 by 100 rectangle (ra = 3) is narrowed to 200 and
      // moved right by 50. A rectangle that is too tall is cut in height instead.
      if (ra > sa) {
        float w = c.rect.height * sa;
        c.rect.x += (c.rect.width - w) / 2;
        c.rect.width = w;
      } else {
        float h = c.rect.width / sa;
        c.rect.y += (c.rect.height - h) / 2;
        c.rect.height = h;
      }
    }
    if (c.sprite && c.sprite->border > 0 && c.fillAmount >= 1 && !img.preserveAspect)
      return AddSliced(c, rt.canvasScale());
    // Rectangle and texture are cut by the same share, so a fill of 0.25 shows the left quarter of
    // the picture instead of squeezing all of it.
    c.rect.width *= c.fillAmount;
    c.uv1.x = c.uv0.x + (c.uv1.x - c.uv0.x) * c.fillAmount;
    out.cmds.push_back(std::move(c));
  }

  // A bordered sprite as nine quads: the corners at the canvas's scale (no more than half the
  // rect), the edges stretched one way, the middle both. Screen y runs up, the picture's rows down.
  void AddSliced(const UIDrawCmd& whole, float scale) {
    const Sprite& sp = *whole.sprite;
    const Rect& r = whole.rect;
    // A border of 17 at scale 2 asks for 34, but in a 200 by 50 rectangle the corners stop at 25,
    // half the height.
    float k = std::min({sp.border * scale, r.width / 2, r.height / 2});
    float u = std::min(0.5f, static_cast<float>(sp.border) / sp.width());
    float v = std::min(0.5f, static_cast<float>(sp.border) / sp.height());
    const float xs[] = {r.x, r.x + k, r.xMax() - k, r.xMax()};
    const float ys[] = {r.y, r.y + k, r.yMax() - k, r.yMax()};
    const float us[] = {0, u, 1 - u, 1};
    const float vs[] = {1, 1 - v, v, 0};  // the picture's row at each of ys
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        // When the corners meet, the middle row or column has no size and is left out.
        if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
        UIDrawCmd c = whole;
        c.rect = {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
        // Row j = 0 is the bottom of the screen rectangle and takes the picture's last rows, from
        // 1 - v to 1, so the top coordinate comes from the higher index.
        c.uv0 = {us[i], vs[j + 1]};  // top-left
        c.uv1 = {us[i + 1], vs[j]};  // bottom-right
        out.cmds.push_back(std::move(c));
      }
  }

  void AddText(const Text& t, float alpha) {
    const TextLayout& l = t.layout();
    UIDrawCmd c;
    c.kind = UIDrawCmd::Kind::Text;
    c.object = t.gameObject();
    c.color = t.displayedColor();
    c.color.w *= alpha;
    if (c.color.w <= 0 || l.glyphs.empty()) return;
    c.font = t.fontAsset();
    auto* rt = t.GetComponent<RectTransform>();
    c.rect = rt->screenRect();
    // Taken before the glyphs are appended, so it is the index of this label's first glyph in the
    // shared list.
    c.firstGlyph = out.glyphs.size();
    c.glyphCount = l.glyphs.size();
    out.glyphs.insert(out.glyphs.end(), l.glyphs.begin(), l.glyphs.end());
    out.cmds.push_back(std::move(c));
  }
};
}  // namespace

UIDrawList UISystem::BuildDrawList() const {
  UIDrawList list;
  Builder b{list};
  for (Canvas* c : SortedCanvases()) {
    // A nested layer still takes the alpha of the canvas groups above it.
    GameObject* parent = c->gameObject()->parent();
    b.Node(*c->gameObject(), parent ? CanvasGroup::EffectiveAlpha(parent) : 1.f, true);
  }
  // The focus: a frame around the control, on top of everything.
  if (GameObject* f = focused(); f && f->activeInHierarchy()) {
    Rect r = f->GetComponent<RectTransform>()->screenRect();
    // Three canvas units in whole pixels, but no less than 2: scale 1 gives 3, scale 0.5 gives
    // 1.5, which rounds to 2.
    float t = std::max(2.f, std::round(3 * f->GetComponent<RectTransform>()->canvasScale()));
    // Grown by twice the thickness on each side, which leaves a gap as wide as the frame between
    // it and the control.
    r = {r.x - 2 * t, r.y - 2 * t, r.width + 4 * t, r.height + 4 * t};
    // The upright sides are shorter by one thickness at both ends, so no corner is painted twice.
    const Rect sides[] = {{r.x, r.y, r.width, t},
                          {r.x, r.yMax() - t, r.width, t},
                          {r.x, r.y + t, t, r.height - 2 * t},
                          {r.xMax() - t, r.y + t, t, r.height - 2 * t}};
    for (const Rect& side : sides) {
      UIDrawCmd c;
      c.rect = side;
      c.color = kFocusColor;
      c.object = f;
      list.cmds.push_back(std::move(c));
    }
  }
  return list;
}

SpritePtr UISystem::sprite(const std::string& name) {
  if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
  SpritePtr s;
  if (name == "builtin:white")
    s = Sprite::Solid(4, 4, Color{1, 1, 1, 1}, name);
  else if (name == "builtin:circle")
    s = Sprite::Circle(128, name);
  else if (name == "builtin:panel")
    s = Sprite::RoundedPanel(64, 64, 16, name);
  else if (name.find("..") != std::string::npos || (!name.empty() && name[0] == '/')) {
    Log::Errorf("sprite: '{}' is not a name inside assets/sprites; showing a placeholder", name);
    s = Sprite::Placeholder(name);
  } else {
    std::string assets =
        engine_.options().assetsDir.empty() ? DefaultAssetsDir() : engine_.options().assetsDir;
    fs::path base = fs::path(assets) / "sprites" / name;
    fs::path file = base;
    if (!base.has_extension()) {
      // PNG is preferred, and .jpg is taken only when there is no .png. With neither, the .png
      // path goes on to Load, which logs it and returns a placeholder.
      file = base.string() + ".png";
      if (!fs::exists(file) && fs::exists(base.string() + ".jpg")) file = base.string() + ".jpg";
    }
    s = Sprite::Load(file.string(), name);
  }
  // Placeholders are kept as well, so a missing picture is logged once, and a file added later is
  // not picked up under that name.
  sprites_[name] = s;
  return s;
}

std::shared_ptr<Font> UISystem::font(const std::string& given) {
  std::string name = given.empty() ? "DejaVuSans" : given;
  if (auto it = fonts_.find(name); it != fonts_.end()) return it->second;
  std::string file = name;
  // A name with a slash is used as the file path as it stands. Other names try the assets first,
  // then the system fonts.
  if (name.find('/') == std::string::npos) {
    std::string assets =
        engine_.options().assetsDir.empty() ? DefaultAssetsDir() : engine_.options().assetsDir;
    fs::path own = fs::path(assets) / "fonts" / (name + ".ttf");
    file = fs::exists(own) ? own.string() : (fs::path(kSystemFonts) / (name + ".ttf")).string();
  }
  auto f = Font::Load(file);
  fonts_[name] = f;
  return f;
}

}  // namespace wh
