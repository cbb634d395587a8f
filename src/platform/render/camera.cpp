/*
 * Picks the camera to draw from among the engine's cameras and registers the camera's settings by
 * name.
 */
#include "platform/render/camera.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace wh {

Camera* Camera::main() {
  Engine* e = Engine::current();
  if (!e) return nullptr;
  Camera* first = nullptr;
  for (Camera* c : e->FindObjectsOfType<Camera>()) {
    if (!c->enabled()) continue;
    // A tagged camera wins at once, even after untagged ones; otherwise the first enabled one
    // found serves as the fallback.
    if (c->gameObject()->CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

WH_COMPONENT(Camera) {
  t.Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("aspect", &Camera::aspect)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("fog", &Camera::fog)
      .Field("fogColor", &Camera::fogColor)
      .Field("fogStart", &Camera::fogStart)
      .Field("fogEnd", &Camera::fogEnd);
}

}  // namespace wh
