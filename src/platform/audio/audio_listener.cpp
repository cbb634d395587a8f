/*
 * Adds the listener to the engine's audio service while enabled; removal is skipped if that
 * service cannot be found.
 */
#include "platform/audio/audio_listener.h"

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(AudioListener) {}

void AudioListener::OnEnable() {
  engine().service<Audio>().AddListener(this);
}
void AudioListener::OnDisable() {
  if (auto* a = engine().findService<Audio>()) a->RemoveListener(this);
}

}  // namespace wh
