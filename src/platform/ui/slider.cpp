/*
 * Keeps a number within a range and ties it to a fill, a handle, a label and listeners. Pointer
 * presses and drags become a fraction of the rectangle's width, then a value passed to Set, which
 * adjusts it, stores it, moves the visuals and raises onValueChanged if it changed. Start takes
 * the same route silently, so a loaded value is adjusted and shown without an event.
 */
#include "platform/ui/slider.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_builder.h"

namespace wh {

WH_COMPONENT(Slider) {
  t.Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("value", &Slider::value)
      .Field("onValueChanged", &Slider::onValueChanged)
      .Field("interactable", &Slider::interactable)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Field("valueText", &Slider::valueText)
      .Field("valueFormat", &Slider::valueFormat);
}

void Codec<Slider::ValueFormat>::Read(Slider::ValueFormat& v, const json& j, RefResolver&) {
  if (j == "Whole")
    v = Slider::ValueFormat::Whole;
  else if (j == "Percent")
    v = Slider::ValueFormat::Percent;
  else
    throw FieldError("expected \"Whole\" or \"Percent\"");
}
json Codec<Slider::ValueFormat>::Write(const Slider::ValueFormat& v, RefResolver&) {
  return v == Slider::ValueFormat::Percent ? "Percent" : "Whole";
}

// A listener added by another listener first runs on the next Invoke, and one removed that way
// still runs in this one.
void FloatEvent::Invoke(float v) const {
  Engine* e = Engine::current();
  calls.InvokeCalls(Arg{v});  // a call bound without an argument of its own takes the new value
  auto ls = listeners_;       // listeners may remove themselves
  for (auto& entry : ls) e->Guard("event listener", [&] { entry.second(v); });
}

int FloatEvent::AddListener(Listener l) {
  listeners_.emplace_back(next_, std::move(l));
  return next_++;
}
void FloatEvent::RemoveListener(int id) {
  std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

void Slider::Set(float v, bool notify) {
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (!std::isfinite(v)) v = lo;
  v = Clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  // An unchanged value raises no event, so a listener that sets the same value again does not
  // loop; the visuals are still refreshed because Start relies on it.
  if (v == value.v_) {
    UpdateVisuals();
    return;
  }
  value.v_ = v;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(v);
}

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0;
  // Also works with the ends swapped: from 10 to 0, a value of 2.5 gives -7.5 / -10 = 0.75.
  return Clamp01((value.v_ - minValue) / (maxValue - minValue));
}

void Slider::Start() {
  if (!fillRect && !handleRect && !valueText) AddSliderParts(*this);
  Set(value.v_, false);
}

std::string Slider::valueLabel() const {
  if (valueFormat == ValueFormat::Percent)
    return std::to_string(static_cast<int>(std::lround(normalizedValue() * 100))) + " %";
  return std::to_string(static_cast<long>(std::lround(static_cast<float>(value))));
}

void Slider::UpdateVisuals() {
  float t = normalizedValue();
  if (RectTransform* f = fillRect.get()) {
    f->anchorMin = {0, f->anchorMin.y};
    f->anchorMax = {t, f->anchorMax.y};
  }
  if (RectTransform* h = handleRect.get()) {
    h->anchorMin = {t, h->anchorMin.y};
    h->anchorMax = {t, h->anchorMax.y};
  }
  if (Text* label = valueText.get()) label->text = valueLabel();
}

void Slider::FromPointer(const PointerEventData& e) {
  if (!interactable || !CanvasGroup::Interactable(gameObject())) return;
  auto* rt = GetComponent<RectTransform>();
  Vec2 local;
  if (!rt || !ScreenPointToLocalPointInRectangle(rt, e.position, e.pressEventCamera, &local))
    return;
  Rect r = rt->rect();
  if (r.width <= 0) return;
  // r.x is minus the pivot's share of the width: with width 200 and a centred pivot, local.x = 50
  // gives (50 + 100) / 200 = 0.75.
  float t = Clamp01((local.x - r.x) / r.width);
  Set(minValue + (maxValue - minValue) * t, true);
}

void Slider::OnPointerDown(const PointerEventData& e) {
  FromPointer(e);
}
void Slider::OnDrag(const PointerEventData& e) {
  FromPointer(e);
}

}  // namespace wh
