#include "world/mouse_drag_rotate.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"

namespace wh {

WH_COMPONENT(MouseDragRotate) {
  t.Field("rotationSpeed", &MouseDragRotate::rotationSpeed)
      .Field("activeTruck", &MouseDragRotate::activeTruck)
      .Field("active", &MouseDragRotate::active);
}

bool MouseDragRotate::PressedOnMe(Vec2 p) const {
  const Camera* cam = Camera::main();
  if (!cam) return false;
  // A press on the interface is not a press on the world behind it.
  if (UISystem::Get().Raycast(p)) return false;
  Vec2 screen = UISystem::ScreenSize();
  if (screen.x <= 0 || screen.y <= 0) return false;
  float aspect = cam->aspect > 0 ? cam->aspect : screen.x / screen.y;
  float tanY = std::tan(Clamp(cam->fieldOfView, 1, 179) * 0.5f * kDeg2Rad);
  Vec3 local{(2 * p.x / screen.x - 1) * tanY * aspect, (2 * p.y / screen.y - 1) * tanY, 1};
  const Transform& eye = cam->transform();
  RaycastHit hit;
  if (!Physics::Raycast(eye.position(), eye.TransformDirection(local).normalized(), hit,
                        cam->farClipPlane))
    return false;
  return hit.collider && hit.collider->gameObject() == gameObject();
}

void MouseDragRotate::Update() {
  for (const PointerEvent& e : Input::Get().pointerEvents()) {
    if (e.phase == PointerEvent::Phase::Down && !dragging_ && PressedOnMe(e.position)) {
      dragging_ = true;
      pointer_ = e.id;
    } else if (e.phase == PointerEvent::Phase::Up && dragging_ && e.id == pointer_) {
      dragging_ = false;
    }
  }
  if (!dragging_) return;
  // "Mouse X" is a rate, the motion scaled to a 1/60 s frame; this turn is by the motion itself,
  // so it is taken back to the frame's share: the same drag turns as far at any frame rate.
  float frames = 60.f * Time::unscaledDeltaTime();
  float turn = Input::Get().GetAxis("Mouse X") * rotationSpeed * frames;
  if (turn != 0) activeTruck->transform.Rotate(-Vec3::up(), turn, true);
}

}  // namespace wh
