#pragma once
// The camera the scene is drawn from, with its fog.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace wh {

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.05f;
  float farClipPlane = 100;
  float aspect = 0;  // width / height; 0 follows the screen
  Color backgroundColor{0, 0, 0, 1};
  // Distance fog: colour blends in from fogStart to fogEnd metres.
  bool fog = false;
  Color fogColor{0, 0, 0, 1};
  float fogStart = 2;
  float fogEnd = 15;

  // The enabled camera on an active object tagged "MainCamera", else the first enabled camera;
  // null when there is none.
  static Camera* main();
};

}  // namespace wh
