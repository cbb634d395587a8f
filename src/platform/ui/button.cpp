/*
 * Turns clicks and scripted presses into onClick, and tints the target image from the button's
 * state. Pointer down, pointer up and ShowPressed record that state; ApplyTint works out the
 * colour from it, and again on each Update, so changes of hover, focus or canvas groups show
 * without any notification.
 */
#include "platform/ui/button.h"

#include "platform/core/registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace wh {

WH_COMPONENT(Button) {
  t.Field("interactable", &Button::interactable)
      .Field("onClick", &Button::onClick)
      .Field("targetGraphic", &Button::targetGraphic)
      .Field("normalColor", &Button::normalColor)
      .Field("highlightedColor", &Button::highlightedColor)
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

void Button::ShowPressed() {
  pressedUntil_ = engine().realtime() + kShownPressed;
  ApplyTint();
}

// Disabled wins over pressed, and pressed over highlighted. pressed_ lasts while the pointer is
// held; pressedUntil_ runs out 0.12 s after ShowPressed.
void Button::ApplyTint() {
  bool on = IsInteractable();
  bool down = pressed_ || engine().realtime() < pressedUntil_;
  bool hot = false;
  if (UISystem* ui = engine().findService<UISystem>())
    hot = ui->hovered() == gameObject() || ui->focused() == gameObject();
  if (Image* img = targetGraphic.get())
    img->tint = !on ? disabledColor : down ? pressedColor : hot ? highlightedColor : normalColor;
  TintLabels(on ? 1.f : disabledColor.w);
}

// The labels on the button fade with it when it is disabled, so it does not read as one that works.
void Button::TintLabels(float alpha) {
  // Only direct children are reached, and their tint is overwritten with white at this alpha: 0.5
  // for a disabled button with the default disabledColor, 1 for an interactable one.
  for (const auto& child : gameObject()->children())
    if (Text* label = child->GetComponent<Text>()) label->tint = {1, 1, 1, alpha};
}

void Button::Update() {
  ApplyTint();
}

void Button::OnDisable() {
  pressed_ = false;
  if (Image* img = targetGraphic.get()) img->tint = normalColor;
  TintLabels(1);
}

void Button::OnPointerDown(const PointerEventData&) {
  // A press that begins while disabled is not kept, so it does not show as held if the button is
  // enabled before the release.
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
