#pragma once
// Buttons: a click raises onClick when the button and its canvas groups are interactable. The
// target image shows the normal, highlighted (under the mouse, or keyboard focus), pressed or
// disabled tint.
#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_events.h"

namespace wh {

class Button : public Component,
               public PointerDownHandler,
               public PointerUpHandler,
               public PointerClickHandler {
 public:
  bool interactable = true;
  EventList onClick;
  Ref<Image> targetGraphic;  // default: the Image on the same object
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{1.25f, 1.25f, 1.25f, 1};
  Color pressedColor{0.784f, 0.784f, 0.784f, 1};
  Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};

  // Interactable itself and under every canvas group above it.
  bool IsInteractable() const;
  // Clicks the button as a pointer would (scripted input, keyboard shortcuts).
  void Press();
  // Shows the pressed tint for a moment, as a press by key or gamepad has no pointer to hold.
  void ShowPressed();
  static constexpr double kShownPressed = 0.12;  // seconds

  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnPointerClick(const PointerEventData& e) override;

 private:
  void ApplyTint();
  void TintLabels(float alpha);
  bool pressed_ = false;
  double pressedUntil_ = -1;  // real time
};

}  // namespace wh
