/*
 * Builds RGBA pictures, either by decoding PNG or JPEG bytes or by computing the pixels, and both
 * ways end in the same Sprite constructor. Load reads a file and hands it to Decode, and falls
 * back to Placeholder when either step fails. The codec ties sprites to scene data: it reads a
 * name through the UI system's lookup and writes back the name, not the pixels.
 */
#include "platform/ui/sprite.h"

#include <atomic>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/ui/picture.h"
#include "platform/ui/ui_system.h"

namespace wh {

namespace {
// One counter serves all sprites and is raised atomically, so sprites made on different threads
// still get different ids.
std::atomic<uint64_t> nextId{1};

// Clamped before scaling, so a channel outside 0 to 1 saturates instead of wrapping; 0.5 becomes
// 127.5 and rounds to 128.
uint8_t Byte(float v) {
  return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.f));
}

// White pixels whose alpha is the coverage given by a signed distance (negative inside).
SpritePtr FromDistance(int w, int h, const std::string& name, auto distance) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float d = distance(x + 0.5f, y + 0.5f);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = p[1] = p[2] = 255;
      // The edge fades over one pixel: a pixel centre 0.5 inside gives 255, one on the edge 128,
      // one 0.5 outside 0.
      p[3] = Byte(0.5f - d);
    }
  return std::make_shared<Sprite>(w, h, std::move(px), name);
}
}  // namespace

Sprite::Sprite(int width, int height, std::vector<uint8_t> rgba, std::string name)
    : width_(width),
      height_(height),
      rgba_(std::move(rgba)),
      name_(std::move(name)),
      id_(nextId++) {}

// Id, name, pivot and border stay as they were, so holders of this sprite see the new picture
// without being told.
void Sprite::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  width_ = width;
  height_ = height;
  rgba_ = std::move(rgba);
  placeholder_ = false;
  ++version_;
}

SpritePtr Sprite::Decode(const uint8_t* bytes, size_t size, const std::string& name,
                         std::string* error) {
  std::optional<Picture> p = DecodePicture(bytes, size, {kMaxSide, kMaxBytes}, error);
  if (!p) return nullptr;
  return std::make_shared<Sprite>(p->width, p->height, std::move(p->rgba), name);
}

SpritePtr Sprite::Load(const std::string& path, const std::string& givenName) {
  const std::string& name = givenName.empty() ? path : givenName;
  std::string err;
  std::optional<std::string> bytes = ReadFile(path, kMaxBytes, &err);
  if (!bytes) {
    Log::Errorf("sprite: '{}': {}; showing a placeholder", path, err);
    return Placeholder(name);
  }
  SpritePtr s = Decode(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), name, &err);
  if (!s) {
    Log::Errorf("sprite: '{}': {}; showing a placeholder", path, err);
    return Placeholder(name);
  }
  return s;
}

SpritePtr Sprite::Placeholder(const std::string& name) {
  SpritePtr s = Solid(8, 8, Color{1, 0, 1, 1}, name);
  s->placeholder_ = true;
  return s;
}

SpritePtr Sprite::Solid(int width, int height, Color c, const std::string& name) {
  width = std::clamp(width, 1, kMaxSide);
  height = std::clamp(height, 1, kMaxSide);
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = Byte(c.x);
    px[i + 1] = Byte(c.y);
    px[i + 2] = Byte(c.z);
    px[i + 3] = Byte(c.w);
  }
  return std::make_shared<Sprite>(width, height, std::move(px), name);
}

SpritePtr Sprite::RoundedPanel(int width, int height, int radius, const std::string& name) {
  width = std::clamp(width, 1, kMaxSide);
  height = std::clamp(height, 1, kMaxSide);
  // Corners larger than half the shorter side would overlap, so the radius stops there: a 100 by
  // 40 panel gets at most 20.
  float r = std::clamp(static_cast<float>(radius), 0.f, std::min(width, height) / 2.f);
  float hw = width / 2.f, hh = height / 2.f;
  SpritePtr s = FromDistance(width, height, name, [=](float x, float y) {
    // Distance to a rounded box centred in the picture.
    float qx = std::abs(x - hw) - (hw - r), qy = std::abs(y - hh) - (hh - r);
    // With 64 by 64 and radius 16, the pixel centre (0.5, 0.5) has qx = qy = 15.5, so its distance
    // is 21.9 - 16 = 5.9 and it is transparent. At (0.5, 32.5) qy is negative, the distance is
    // 15.5 - 16 = -0.5 and it is opaque.
    float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
  });
  // The corners (and a pixel of antialiasing) keep their shape however wide the panel is drawn.
  s->border = static_cast<int>(std::ceil(r)) + 1;
  return s;
}

SpritePtr Sprite::Circle(int diameter, const std::string& name) {
  diameter = std::clamp(diameter, 1, kMaxSide);
  float c = diameter / 2.f;
  return FromDistance(diameter, diameter, name, [=](float x, float y) {
    return std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) - c;
  });
}

void Codec<SpritePtr>::Read(SpritePtr& v, const json& j, RefResolver&) {
  if (j.is_null()) {
    v.reset();
    return;
  }
  if (!j.is_string()) throw FieldError("expected a sprite name");
  std::string name = j.get<std::string>();
  v = name.empty() ? nullptr : UISystem::Get().sprite(name);
}

json Codec<SpritePtr>::Write(const SpritePtr& v, RefResolver&) {
  if (!v) return nullptr;
  return v->name();
}

}  // namespace wh
