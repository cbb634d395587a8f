#include "platform/ui/sprite.h"

#include <stb_image.h>

#include <atomic>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/ui/ui_system.h"

namespace wh {

namespace {
std::atomic<uint64_t> nextId{1};

bool IsPng(const uint8_t* b, size_t n) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return n >= 8 && std::equal(sig, sig + 8, b);
}
bool IsJpeg(const uint8_t* b, size_t n) {
  return n >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff;
}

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

void Sprite::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  width_ = width;
  height_ = height;
  rgba_ = std::move(rgba);
  placeholder_ = false;
  ++version_;
}

SpritePtr Sprite::Decode(const uint8_t* bytes, size_t size, const std::string& name,
                         std::string* error) {
  auto fail = [&](std::string why) -> SpritePtr {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (!bytes || size == 0) return fail("no picture data");
  if (size > kMaxBytes)
    return fail(fmt::format("picture of {} bytes is over the limit of {}", size, kMaxBytes));
  if (!IsPng(bytes, size) && !IsJpeg(bytes, size)) return fail("not a PNG or JPEG picture");
  // Read the header first so that a hostile size is refused before any memory is taken.
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &comp))
    return fail(std::string("unreadable picture header: ") + stbi_failure_reason());
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
    return fail(fmt::format("picture of {}x{} pixels is over the limit of {}x{}", w, h, kMaxSide,
                            kMaxSide));
  uint8_t* data = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &comp, 4);
  if (!data) return fail(std::string("damaged picture: ") + stbi_failure_reason());
  std::vector<uint8_t> px(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return std::make_shared<Sprite>(w, h, std::move(px), name);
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
  float r = std::clamp(static_cast<float>(radius), 0.f, std::min(width, height) / 2.f);
  float hw = width / 2.f, hh = height / 2.f;
  return FromDistance(width, height, name, [=](float x, float y) {
    // Distance to a rounded box centred in the picture.
    float qx = std::abs(x - hw) - (hw - r), qy = std::abs(y - hh) - (hh - r);
    float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
  });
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
