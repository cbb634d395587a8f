/*
 * Turns a finger's position on the pad into two axis values between -1 and 1. OnEnable creates and
 * registers the axes, the pointer handlers compute inputVector, and Publish copies it into them.
 * OnDisable takes them out of the input system again.
 */
#include "actors/joystick_controll.h"

#include "platform/core/registry.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace wh {

WH_COMPONENT(JoystickControll) {
  t.Field("horizontalAxisName", &JoystickControll::horizontalAxisName)
      .Field("verticalAxisName", &JoystickControll::verticalAxisName);
}

void JoystickControll::OnEnable() {
  Input& in = Input::Get();
  m_VerticalVirtualAxis = std::make_unique<VirtualAxis>(verticalAxisName);
  // The input system gets a plain pointer while this object keeps ownership, so the axes must be
  // unregistered before the next OnEnable replaces them.
  in.RegisterVirtualAxis(m_VerticalVirtualAxis.get());
  m_HorizontalVirtualAxis = std::make_unique<VirtualAxis>(horizontalAxisName);
  in.RegisterVirtualAxis(m_HorizontalVirtualAxis.get());
}

void JoystickControll::OnDisable() {
  Input& in = Input::Get();
  // Only the axes this joystick registered; another one of the same name stays.
  if (in.VirtualAxisReference(horizontalAxisName) == m_HorizontalVirtualAxis.get())
    in.UnRegisterVirtualAxis(horizontalAxisName);
  if (in.VirtualAxisReference(verticalAxisName) == m_VerticalVirtualAxis.get())
    in.UnRegisterVirtualAxis(verticalAxisName);
}

void JoystickControll::Start() {
  joystickBorder = GetComponent<Image>();
  Transform* knob = transform().childCount() > 0 ? transform().GetChild(0) : nullptr;
  joystickCircle = knob ? knob->gameObject()->GetComponent<Image>() : nullptr;
}

void JoystickControll::OnPointerDown(const PointerEventData& e) {
  OnDrag(e);
}

void JoystickControll::OnDrag(const PointerEventData& e) {
  RectTransform* pad = joystickBorder->GetComponent<RectTransform>();
  Vec2 pos;
  if (pad && ScreenPointToLocalPointInRectangle(pad, e.position, e.pressEventCamera, &pos)) {
    float w = pad->width(), h = pad->height();
    // On a pad 200 wide, a local x of 100 gives 0.5 and puts the knob at 50; 200 gives 1 and puts
    // it at 100.
    pos.x /= w;
    pos.y /= h;
    // Only longer vectors are scaled back, so (1, 1) becomes about (0.71, 0.71).
    inputVector = pos.magnitude() > 1 ? pos.normalized() : pos;
    Ref<RectTransform> knob = joystickCircle->GetComponent<RectTransform>();
    knob->anchoredPosition = {inputVector.x * w / 2, inputVector.y * h / 2};
  }
  Publish();
}

void JoystickControll::OnPointerUp(const PointerEventData&) {
  // Zero must be published too, as the last drag would otherwise stay in the axes.
  inputVector = {0, 0};
  Publish();
  Ref<RectTransform> knob = joystickCircle->GetComponent<RectTransform>();
  knob->anchoredPosition = {0, 0};
}

void JoystickControll::Publish() {
  if (m_HorizontalVirtualAxis) m_HorizontalVirtualAxis->Update(inputVector.x);
  if (m_VerticalVirtualAxis) m_VerticalVirtualAxis->Update(inputVector.y);
}

}  // namespace wh
