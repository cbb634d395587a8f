#pragma once
// Lights: spot (the torch), point (lamps), directional (moonlight) and ambient (the room's base
// brightness). A light shines while its object is active and the component enabled.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace wh {

enum class LightType { Spot, Directional, Point, Ambient };

class Light : public Component {
 public:
  LightType type = LightType::Point;
  Color color{1, 1, 1, 1};
  float intensity = 1;
  float range = 10;      // metres; spot and point lights fade out to nothing there
  float spotAngle = 30;  // full cone, degrees
  // A spot light casts shadows where the quality preset has them (the one nearest the camera).
  bool shadows = true;
  // How much the bulb flickers: 0 steady, 1 a bad bulb that wavers and now and then nearly dies.
  float flicker = 0;
  // The share of its intensity the light gives at engine frame `frame`: 1 when steady. Follows
  // from the frame and the object's name alone, so a replay flickers the same and the scene's
  // state is untouched.
  float FlickerAt(long frame) const;
  // Switches the light on or off (the torch button).
  void Toggle() { SetEnabled(!enabled()); }
};

// Scene data names the type in "lightType" ("type" names the component): "spot", "directional",
// "point" or "ambient".
template <>
struct Codec<LightType> {
  static void Read(LightType& v, const json& j, RefResolver&);
  static json Write(const LightType& v, RefResolver&);
};

}  // namespace wh
