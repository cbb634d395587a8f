#include "platform/ui/button.h"

#include "platform/core/registry.h"
#include "platform/ui/canvas.h"

namespace wh {

WH_COMPONENT(Button) {
  t.Field("interactable", &Button::interactable)
      .Field("onClick", &Button::onClick)
      .Field("targetGraphic", &Button::targetGraphic)
      .Field("normalColor", &Button::normalColor)
      .Field("pressedColor", &Button::pressedColor)
      .Field("disabledColor", &Button::disabledColor)
      .Op("Press", &Button::Press);
}

bool Button::IsInteractable() const {
  return interactable && CanvasGroup::Interactable(gameObject());
}

void Button::Press() {
  if (isActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

void Button::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Image>();
  ApplyTint();
}

void Button::ApplyTint() {
  Image* img = targetGraphic.get();
  if (!img) return;
  img->tint = !IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
}

void Button::Update() {
  ApplyTint();
}

void Button::OnDisable() {
  pressed_ = false;
  if (Image* img = targetGraphic.get()) img->tint = normalColor;
}

void Button::OnPointerDown(const PointerEventData&) {
  pressed_ = IsInteractable();
  ApplyTint();
}

void Button::OnPointerUp(const PointerEventData&) {
  pressed_ = false;
  ApplyTint();
}

void Button::OnPointerClick(const PointerEventData&) {
  Press();
}

}  // namespace wh
