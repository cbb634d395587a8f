#include "platform/render/light.h"

namespace wh {

namespace {
constexpr const char* kNames[] = {"spot", "directional", "point", "ambient"};
}

void Codec<LightType>::Read(LightType& v, const json& j, RefResolver&) {
  if (j.is_string())
    for (int i = 0; i < 4; ++i)
      if (j.get<std::string>() == kNames[i]) {
        v = static_cast<LightType>(i);
        return;
      }
  throw FieldError("expected \"spot\", \"directional\", \"point\" or \"ambient\"");
}

json Codec<LightType>::Write(const LightType& v, RefResolver&) {
  return kNames[static_cast<int>(v)];
}

WH_COMPONENT(Light) {
  t.Field("lightType", &Light::type)
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("range", &Light::range)
      .Field("spotAngle", &Light::spotAngle)
      .Field("shadows", &Light::shadows)
      .Op("Toggle", &Light::Toggle);
}

}  // namespace wh
