#include "platform/render/bitmap.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace wh {

Color Bitmap::At(int x, int y) const {
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

void Bitmap::Set(int x, int y, Color c) {
  uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  auto b = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  p[0] = b(c.x);
  p[1] = b(c.y);
  p[2] = b(c.z);
  p[3] = b(c.w);
}

namespace {

Bitmap Blank(int size) {
  Bitmap img;
  img.width = img.height = size;
  img.rgba.assign(static_cast<size_t>(size) * size * 4, 255);
  return img;
}

float Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffffff) / static_cast<float>(0xffffff);
}

// Value noise that wraps every `period` cells, so the textures tile.
float Noise(float x, float y, int period, int seed) {
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  auto w = [period](int v) { return ((v % period) + period) % period; };
  auto s = [](float t) { return t * t * (3 - 2 * t); };
  float a = Hash(w(x0), w(y0), seed), b = Hash(w(x0 + 1), w(y0), seed);
  float c = Hash(w(x0), w(y0 + 1), seed), d = Hash(w(x0 + 1), w(y0 + 1), seed);
  float u = s(fx), v = s(fy);
  return (a * (1 - u) + b * u) * (1 - v) + (c * (1 - u) + d * u) * v;
}

float Fractal(float x, float y, int period, int seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * Noise(x, y, period, seed + o);
    norm += amp;
    x *= 2;
    y *= 2;
    period *= 2;
    amp *= 0.5f;
  }
  return sum / norm;
}

Color Mix(Color a, Color b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 1};
}

}  // namespace

Bitmap MakePlaster(int size) {
  Bitmap img = Blank(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = static_cast<float>(x) / static_cast<float>(size) * 8;
      float v = static_cast<float>(y) / static_cast<float>(size) * 8;
      float n = Fractal(u, v, 8, 11, 4);
      float stain = Fractal(u * 0.25f, v * 0.25f, 2, 5, 2);
      Color c = Mix({0.80f, 0.77f, 0.70f, 1}, {0.62f, 0.58f, 0.50f, 1}, n * 0.6f + stain * 0.4f);
      img.Set(x, y, c);
    }
  return img;
}

Bitmap MakeWood(int size) {
  Bitmap img = Blank(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = static_cast<float>(x) / static_cast<float>(size);
      float v = static_cast<float>(y) / static_cast<float>(size);
      // Planks across u, grain along v.
      int plank = static_cast<int>(u * 4);
      float grain = Fractal(u * 4 * 6, v * 2, 24, 3 + plank, 3);
      float rings = 0.5f + 0.5f * std::sin((u * 4 * 30 + grain * 6) + Hash(plank, 0, 9) * 6);
      Color c =
          Mix({0.42f, 0.26f, 0.14f, 1}, {0.27f, 0.16f, 0.08f, 1}, rings * 0.7f + grain * 0.3f);
      float seam = std::fmod(u * 4, 1.f);
      if (seam < 0.02f || seam > 0.98f) c = Mix(c, {0.1f, 0.06f, 0.03f, 1}, 0.8f);
      img.Set(x, y, c);
    }
  return img;
}

Bitmap MakeTiles(int size) {
  Bitmap img = Blank(size);
  const int tiles = 4;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = static_cast<float>(x) / static_cast<float>(size) * tiles;
      float v = static_cast<float>(y) / static_cast<float>(size) * tiles;
      float fu = u - std::floor(u), fv = v - std::floor(v);
      bool grout = fu < 0.04f || fv < 0.04f;
      int tx = static_cast<int>(u), ty = static_cast<int>(v);
      float shade = Hash(tx, ty, 21) * 0.12f + Fractal(u * 4, v * 4, tiles * 4, 7, 2) * 0.1f;
      Color tile = (tx + ty) % 2 ? Color{0.78f, 0.78f, 0.74f, 1} : Color{0.22f, 0.24f, 0.26f, 1};
      Color c = grout ? Color{0.35f, 0.33f, 0.3f, 1} : Mix(tile, {0, 0, 0, 1}, shade);
      img.Set(x, y, c);
    }
  return img;
}

Bitmap MakeFabric(int size) {
  Bitmap img = Blank(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = static_cast<float>(x) / static_cast<float>(size);
      float v = static_cast<float>(y) / static_cast<float>(size);
      // A plain weave: threads over and under each other, worn in patches.
      float weft = 0.5f + 0.5f * std::sin(u * 2 * kPi * 48);
      float warp = 0.5f + 0.5f * std::sin(v * 2 * kPi * 48);
      bool over = ((x * 48 / size) + (y * 48 / size)) % 2 == 0;
      float thread = over ? weft : warp;
      float wear = Fractal(u * 6, v * 6, 6, 17, 3);
      float shade = 0.72f + 0.2f * thread + 0.16f * (wear - 0.5f);
      img.Set(x, y, {shade, shade * 0.98f, shade * 0.95f, 1});
    }
  return img;
}

Bitmap MakeSolid(Color c, int size) {
  Bitmap img = Blank(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) img.Set(x, y, c);
  return img;
}

Bitmap MakePlaceholder(int size) {
  Bitmap img = Blank(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      img.Set(x, y, ((x / 8 + y / 8) % 2) ? Color{1, 0, 1, 1} : Color{0.55f, 0, 0.55f, 1});
  return img;
}

bool IsPlaceholderColor(uint8_t r, uint8_t g, uint8_t b) {
  return r > 100 && b > 100 && g < 40 && std::abs(int(r) - int(b)) < 40;
}

std::optional<Bitmap> MakeProceduralTexture(std::string_view name) {
  if (name == "plaster") return MakePlaster();
  if (name == "wood") return MakeWood();
  if (name == "tiles") return MakeTiles();
  if (name == "fabric") return MakeFabric();
  if (name == "white") return MakeSolid({1, 1, 1, 1});
  return std::nullopt;
}

std::optional<Bitmap> DecodeImage(std::string_view bytes, std::string* error,
                                  const ImageLimits& limits) {
  std::optional<Picture> p =
      DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), limits, error);
  if (!p) return std::nullopt;
  return Bitmap{p->width, p->height, std::move(p->rgba)};
}

bool WritePng(const std::string& path, const Bitmap& img) {
  if (img.width <= 0 || img.height <= 0) return false;
  return stbi_write_png(path.c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4) !=
         0;
}

}  // namespace wh
