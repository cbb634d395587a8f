#pragma once
// Turns `activeTruck` about the world's downward axis through its own pivot while the pointer,
// pressed on this object's collider, is held and moved.
#include "platform/core/component.h"

namespace wh {

class MouseDragRotate : public Component {
 public:
  float rotationSpeed = 0.2f;
  Ref<GameObject> activeTruck;  // the object turned
  int active = 0;               // kept for the scene data

  void Update() override;
  void OnDisable() override { dragging_ = false; }
  bool dragging() const { return dragging_; }

 private:
  // Whether a press at this screen point lands on this object's collider.
  bool PressedOnMe(Vec2 screenPoint) const;
  bool dragging_ = false;
  int pointer_ = 0;
};

}  // namespace wh
