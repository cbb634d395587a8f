/*
 * Creates interface objects from code, with small helpers that each add a rectangle, a child or a
 * label. AddSliderParts combines them into a full slider and ends by handing it the fill, handle
 * and label that it keeps in step with its value.
 */
#include "platform/ui/ui_builder.h"

#include "platform/core/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_system.h"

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

void AddSliderParts(Slider& slider) {
  GameObject* o = slider.gameObject();
  // An image that is already there keeps its look. The added one has zero alpha, so it draws
  // nothing and only gives the pointer something to hit.
  if (!o->GetComponent<Image>()) o->AddComponent<Image>()->color = {0, 0, 0, 0};
  GameObject* track = AddRectChild(o, "Track", {0, 0.5f}, {1, 0.5f});
  track->GetComponent<RectTransform>()->sizeDelta = {0, 8};
  track->AddComponent<Image>()->color = {0.2f, 0.19f, 0.2f, 1};
  // Both anchors sit on the track's left edge, so the fill has no width until the slider stretches
  // it.
  GameObject* fill = AddRectChild(track, "Fill", {0, 0}, {0, 1});
  fill->AddComponent<Image>()->color = {0.8f, 0.45f, 0.27f, 1};
  GameObject* handle = o->engine().CreateObject("Handle", o);
  PlaceRect(handle, {0, 0.5f}, {0, 0.5f}, {24, 24});
  auto* knob = handle->AddComponent<Image>();
  knob->sprite = UISystem::Get().sprite("builtin:circle");
  knob->color = {0.95f, 0.92f, 0.86f, 1};
  GameObject* value = o->engine().CreateObject("Value", o);
  RectTransform* vr = PlaceRect(value, {1, 0.5f}, {1, 0.5f}, {90, 30}, {18, 0});
  // With the pivot on its left edge, the label starts 18 units right of the slider whatever its
  // width.
  vr->pivot = {0, 0.5f};
  Text* label = AddLabel(value, "", 20, TextAnchor::MiddleLeft);
  label->color = {0.92f, 0.9f, 0.84f, 1};
  slider.fillRect = fill->GetComponent<RectTransform>();
  slider.handleRect = handle->GetComponent<RectTransform>();
  slider.valueText = label;
}

}  // namespace wh
