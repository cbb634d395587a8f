/*
 * Destroys the object the component sits on when the registered operation DestroyFadingObj is
 * called.
 */
#include "world/destroy_fader.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(DestroyFader) {
  t.Op("DestroyFadingObj", &DestroyFader::DestroyFadingObj);
}

void DestroyFader::DestroyFadingObj() {
  engine().Destroy(gameObject());
}

}  // namespace wh
