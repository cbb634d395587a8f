#pragma once
// The start scene's splash: Scenenumber (a build index) is loaded kSplashSeconds after start.
#include "platform/core/component.h"

namespace wh {

class SplashScript : public Component {
 public:
  static constexpr float kSplashSeconds = 17;
  int Scenenumber = 0;

  void Start() override;
  void Splash_loadFun();
};

}  // namespace wh
