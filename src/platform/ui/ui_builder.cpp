#include "platform/ui/ui_builder.h"

#include "platform/core/engine.h"

namespace wh {

RectTransform* PlaceRect(GameObject* o, Vec2 anchorMin, Vec2 anchorMax, Vec2 size, Vec2 pos) {
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->sizeDelta = size;
  rt->anchoredPosition = pos;
  return rt;
}

GameObject* AddRectChild(GameObject* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax) {
  GameObject* o = parent->engine().CreateObject(name, parent);
  PlaceRect(o, anchorMin, anchorMax);
  return o;
}

Text* AddLabel(GameObject* o, std::string text, int size, TextAnchor align) {
  auto* t = o->AddComponent<Text>();
  t->text = std::move(text);
  t->fontSize = size;
  t->alignment = align;
  return t;
}

}  // namespace wh
