#include "platform/render/light.h"

#include <cmath>
#include <cstdint>

#include "platform/core/game_object.h"

namespace wh {

namespace {
constexpr const char* kNames[] = {"spot", "directional", "point", "ambient"};

// A number in [0, 1) for step `i` of the stream `seed`.
float Random01(uint32_t seed, int64_t i) {
  uint32_t x = seed ^ (static_cast<uint32_t>(i) * 0x9E3779B1u) ^
               (static_cast<uint32_t>(i >> 32) * 0x85EBCA77u);
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return static_cast<float>(x >> 8) / static_cast<float>(1u << 24);
}
}  // namespace

float Light::FlickerAt(long frame) const {
  if (flicker <= 0) return 1;
  uint32_t seed = 2166136261u;  // the name's FNV-1a: each bulb its own, the same every run
  if (const GameObject* o = gameObject())
    for (char c : o->name) seed = (seed ^ static_cast<uint8_t>(c)) * 16777619u;
  // A slow waver (a new level every 8 frames, eased between), and bursts of a third of a second
  // in which the bulb stutters near out: one burst in six.
  float t = static_cast<float>(frame) / 8.f;
  int64_t i = static_cast<int64_t>(std::floor(t));
  float f = t - static_cast<float>(i);
  f = f * f * (3 - 2 * f);
  float a = Random01(seed, i), b = Random01(seed, i + 1);
  float level = 1 - 0.3f * (a + (b - a) * f);
  if (Random01(seed ^ 0xB5297A4Du, frame / 20) < 1.f / 6 &&
      Random01(seed ^ 0x68E31DA4u, frame / 3) < 0.5f)
    level *= 0.12f;
  float k = flicker > 1 ? 1 : flicker;
  return 1 - k * (1 - level);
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
      .Field("flicker", &Light::flicker)
      .Op("Toggle", &Light::Toggle);
}

}  // namespace wh
