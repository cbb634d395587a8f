#include "platform/ui/ui_system.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/paths.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace wh {

namespace fs = std::filesystem;

namespace {
constexpr const char* kSystemFonts = "/usr/share/fonts/truetype/dejavu";

template <class I>
std::vector<I*> HandlersOn(GameObject* o) {
  std::vector<I*> out;
  for (auto& c : o->components())
    if (c->enabled())
      if (auto* h = dynamic_cast<I*>(c.get())) out.push_back(h);
  return out;
}

// The nearest object from `o` upwards with a component implementing I.
template <class I>
GameObject* FindHandler(GameObject* o) {
  for (; o; o = o->parent())
    if (o->activeInHierarchy() && !HandlersOn<I>(o).empty()) return o;
  return nullptr;
}

bool TakesPointer(GameObject& o) {
  if (auto* img = o.GetComponent<Image>(); img && img->enabled() && img->raycastTarget) return true;
  if (auto* t = o.GetComponent<Text>(); t && t->enabled() && t->raycastTarget) return true;
  return false;
}

// A canvas below the layer being walked that draws in a layer of its own.
bool NestedLayer(const GameObject& o, bool layerRoot) {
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
  for (auto it = ch.rbegin(); it != ch.rend(); ++it)
    if (GameObject* h = HitIn(**it, p)) return h;
  if (TakesPointer(o))
    if (auto* rt = o.GetComponent<RectTransform>(); rt && rt->screenRect().Contains(p)) return &o;
  return nullptr;
}
}  // namespace

UISystem::UISystem(Engine& e) : engine_(e) {}

UISystem& UISystem::Get() {
  return Engine::current()->service<UISystem>();
}

void UISystem::SetScreenSize(int width, int height) {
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
  for (const PointerEvent& e : in->pointerEvents()) Dispatch(e);
}

void UISystem::Dispatch(const PointerEvent& e) {
  auto call = [&]<class I>(GameObject* target, const char* what, PointerEventData& d,
                           void (I::*fn)(const PointerEventData&)) {
    if (!target) return;
    for (I* h : HandlersOn<I>(target)) {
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
      if (it == presses_.end()) return;
      Press& p = it->second;
      d.pressPosition = p.pressPosition;
      d.delta = e.position - p.last;
      d.pointerPress = p.down.get();
      p.last = e.position;
      if (d.delta.x != 0 || d.delta.y != 0) call(p.drag.get(), "OnDrag", d, &DragHandler::OnDrag);
      break;
    }
    case PointerEvent::Phase::Up: {
      auto it = presses_.find(e.id);
      if (it == presses_.end()) return;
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
      alpha = g->ignoreParentGroups ? Clamp01(g->alpha) : alpha * Clamp01(g->alpha);
    }
    if (auto* rt = o.GetComponent<RectTransform>()) {
      if (auto* img = o.GetComponent<Image>(); img && img->enabled()) AddImage(*img, *rt, alpha);
      if (auto* t = o.GetComponent<Text>(); t && t->enabled() && !t->text.empty())
        AddText(*t, alpha);
    }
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
    if (c.color.w <= 0 || c.fillAmount <= 0 || c.rect.width <= 0 || c.rect.height <= 0) return;
    if (img.preserveAspect && c.sprite && c.sprite->width() > 0 && c.sprite->height() > 0) {
      float sa = static_cast<float>(c.sprite->width()) / c.sprite->height();
      float ra = c.rect.width / c.rect.height;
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
    c.rect.width *= c.fillAmount;
    c.uv1.x = c.uv0.x + (c.uv1.x - c.uv0.x) * c.fillAmount;
    out.cmds.push_back(std::move(c));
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
      file = base.string() + ".png";
      if (!fs::exists(file) && fs::exists(base.string() + ".jpg")) file = base.string() + ".jpg";
    }
    s = Sprite::Load(file.string(), name);
  }
  sprites_[name] = s;
  return s;
}

std::shared_ptr<Font> UISystem::font(const std::string& given) {
  std::string name = given.empty() ? "DejaVuSans" : given;
  if (auto it = fonts_.find(name); it != fonts_.end()) return it->second;
  std::string file = name;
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
