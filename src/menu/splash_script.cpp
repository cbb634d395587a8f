/*
 * Waits a fixed time after start and then loads a scene by its number, through a delayed call to
 * the operation registered here.
 */
#include "menu/splash_script.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace wh {

WH_COMPONENT(SplashScript) {
  t.Field("Scenenumber", &SplashScript::Scenenumber)
      .Op("Splash_loadFun", &SplashScript::Splash_loadFun);
}

void SplashScript::Start() {
  Invoke("Splash_loadFun", kSplashSeconds);
}

void SplashScript::Splash_loadFun() {
  engine().scenes().LoadScene(Scenenumber);
}

}  // namespace wh
