#pragma once
// The on-screen joystick: a finger's drag on the pad becomes the "Horizontal" and "Vertical"
// axes, and the knob follows the finger.
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/input/input.h"
#include "platform/ui/pointer_events.h"

namespace wh {

class Image;

class JoystickControll : public Component,
                         public PointerDownHandler,
                         public DragHandler,
                         public PointerUpHandler {
 public:
  Ref<Image> joystickBorder;  // the pad: this object's image
  Ref<Image> joystickCircle;  // the knob: the first child's image
  Vec2 inputVector;           // length at most 1
  std::unique_ptr<VirtualAxis> m_HorizontalVirtualAxis;
  std::unique_ptr<VirtualAxis> m_VerticalVirtualAxis;
  std::string horizontalAxisName = "Horizontal";
  std::string verticalAxisName = "Vertical";

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

 private:
  void Publish();
};

}  // namespace wh
