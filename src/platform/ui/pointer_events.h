#pragma once
// Pointer events the user interface delivers to components. A component receives an event by
// implementing the matching interface; the event goes to the topmost raycast target under the
// pointer, or the nearest of its ancestors that implements the interface. Drag and up go to the
// object that received the down.
#include "platform/core/math.h"

namespace wh {

class Camera;
class GameObject;

struct PointerEventData {
  int pointerId = 0;   // -1 the left mouse button, 0.. touches in order of arrival
  Vec2 position;       // screen pixels, origin bottom left
  Vec2 pressPosition;  // where the pointer went down
  Vec2 delta;          // movement since the previous event of this pointer
  const Camera* pressEventCamera = nullptr;  // overlay canvases have none
  GameObject* pointerPress = nullptr;        // the object that received the down
};

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnDrag(const PointerEventData& e) = 0;
};
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& e) = 0;
};
// Raised on release when the pointer is still over the object that received the down.
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& e) = 0;
};

}  // namespace wh
