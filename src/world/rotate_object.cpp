/*
 * Turns the object by pointer movement each frame and, apart from that, plays a two-step hit
 * effect. EnableUI shows the blood image and plays the hit sound at once, then schedules Delay by
 * name for the scream.
 */
#include "world/rotate_object.h"

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"

namespace wh {

WH_COMPONENT(RotateObject) {
  t.Field("horizontalSpeed", &RotateObject::horizontalSpeed)
      .Field("verticalSpeed", &RotateObject::verticalSpeed)
      .Field("objectToEnable", &RotateObject::objectToEnable)
      .Field("bloodImage", &RotateObject::bloodImage)
      .Field("hitSound", &RotateObject::hitSound)
      .Field("screamingSound", &RotateObject::screamingSound)
      .Op("EnableUI", &RotateObject::EnableUI)
      .Op("Delay", &RotateObject::Delay);
}

void RotateObject::Update() {
  // The axis is a rate, so it is multiplied by the frame's time: speed 2, axis 3 and a frame of
  // 0.02 s turn by 0.12.
  float turn = horizontalSpeed * Input::Get().GetAxis("Mouse X") * Time::deltaTime();
  if (turn != 0) transform().Rotate(Vec3::up(), turn);
}

void RotateObject::EnableUI() {
  Log::Infof("hit: '{}' strikes", gameObject()->Path());
  bloodImage->SetActive(true);
  Audio::PlayClipAtPoint(hitSound, transform().position());
  Invoke("Delay", kScreamDelay);
}

void RotateObject::Delay() {
  Log::Infof("hit: '{}' screams", gameObject()->Path());
  Audio::PlayClipAtPoint(screamingSound, transform().position());
}

}  // namespace wh
