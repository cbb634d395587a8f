/*
 * Computes tiling material textures and their normal maps from noise, and also makes flat and
 * placeholder pictures, decodes image bytes and writes PNG files. Each material is a function from
 * a texel's position to colour and height; Paint keeps the colour, Relief turns the height into
 * normals, and a table pairs names with functions for the lookups by name. The results depend only
 * on the arguments and fixed seeds, so a texture comes out the same on each run.
 */
#include "platform/render/bitmap.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace wh {

Color Bitmap::At(int x, int y) const {
  // Nothing checks the range: x and y must lie inside the picture. Widening y first keeps the
  // offset from overflowing int.
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

void Bitmap::Set(int x, int y, Color c) {
  uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  // Clamps, then rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128, and 1.2 becomes 255.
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
  // Allocates every texel as opaque white, so Set has storage to write into.
  img.rgba.assign(static_cast<size_t>(size) * size * 4, 255);
  return img;
}

// A repeatable pseudo-random value from 0 to 1, both included, for a lattice point. The arithmetic
// is unsigned because its overflow must wrap; signed overflow would be undefined.
float Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // Keeps 24 bits, as many as a float holds exactly.
  return static_cast<float>((h ^ (h >> 16)) & 0xffffff) / static_cast<float>(0xffffff);
}

// Value noise that wraps every `period` cells, so the textures tile.
float Noise(float x, float y, int period, int seed) {
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  // The second modulo handles negative cells: with period 8, -1 gives -1 + 8 = 7, where a plain %
  // would leave -1.
  auto w = [period](int v) { return ((v % period) + period) % period; };
  // Smoothstep has zero slope at 0 and 1, so no creases show along the cell borders.
  auto s = [](float t) { return t * t * (3 - 2 * t); };
  float a = Hash(w(x0), w(y0), seed), b = Hash(w(x0 + 1), w(y0), seed);
  float c = Hash(w(x0), w(y0 + 1), seed), d = Hash(w(x0 + 1), w(y0 + 1), seed);
  float u = s(fx), v = s(fy);
  return (a * (1 - u) + b * u) * (1 - v) + (c * (1 - u) + d * u) * v;
}

// Sums octaves of noise, each at twice the frequency and half the strength of the last. Needs at
// least one octave, or the final division is 0 / 0.
float Fractal(float x, float y, int period, int seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * Noise(x, y, period, seed + o);
    norm += amp;
    x *= 2;
    y *= 2;
    // The period doubles along with the coordinates, so each octave wraps at the same place as the
    // first and the sum still tiles.
    period *= 2;
    amp *= 0.5f;
  }
  // Brings the sum back to 0..1; two octaves, for example, weigh 0.5 + 0.25 = 0.75.
  return sum / norm;
}

Color Mix(Color a, Color b, float t) {
  // Alpha is always 1, whatever the inputs carry.
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 1};
}

}  // namespace

namespace {

// A material at one texel: its colour and the height of its relief (0..1), from one formula so
// that the normal map matches the picture.
struct Texel {
  Color color;
  float height;
};
using TexelFn = Texel (*)(float u, float v, int x, int y, int size);

Texel Plaster(float u0, float v0, int, int, int) {
  float u = u0 * 8, v = v0 * 8;
  float n = Fractal(u, v, 8, 11, 4);
  // A quarter of the frequency needs a quarter of the period: u * 0.25 runs from 0 to 2 across the
  // texture, hence period 2.
  float stain = Fractal(u * 0.25f, v * 0.25f, 2, 5, 2);
  Color c = Mix({0.80f, 0.77f, 0.70f, 1}, {0.62f, 0.58f, 0.50f, 1}, n * 0.6f + stain * 0.4f);
  // Trowel marks and grit; where it is stained the plaster has blistered a little.
  float grit = Fractal(u * 4, v * 4, 32, 13, 2);
  return {c, 0.6f * n + 0.25f * grit + 0.15f * std::max(stain - 0.5f, 0.f)};
}

Texel Wood(float u, float v, int, int, int) {
  // Planks across u, grain along v.
  int plank = static_cast<int>(u * 4);
  // The plank number is part of the seed, so the grain breaks off at each seam instead of running
  // across planks.
  float grain = Fractal(u * 4 * 6, v * 2, 24, 3 + plank, 3);
  // The grain bends the rings, and the hash shifts their phase by plank.
  float rings = 0.5f + 0.5f * std::sin((u * 4 * 30 + grain * 6) + Hash(plank, 0, 9) * 6);
  Color c = Mix({0.42f, 0.26f, 0.14f, 1}, {0.27f, 0.16f, 0.08f, 1}, rings * 0.7f + grain * 0.3f);
  float seam = std::fmod(u * 4, 1.f);
  bool gap = seam < 0.02f || seam > 0.98f;
  if (gap) c = Mix(c, {0.1f, 0.06f, 0.03f, 1}, 0.8f);
  // The soft late wood wears down between the rings; the gaps between planks are deep.
  return {c, gap ? 0.f : 0.75f + 0.15f * rings + 0.1f * grain};
}

Texel Tiles(float u0, float v0, int, int, int) {
  const int tiles = 4;
  float u = u0 * tiles, v = v0 * tiles;
  float fu = u - std::floor(u), fv = v - std::floor(v);
  // Grout is tested on the low edges only; the next tile's low edge closes the other side.
  bool grout = fu < 0.04f || fv < 0.04f;
  int tx = static_cast<int>(u), ty = static_cast<int>(v);
  float shade = Hash(tx, ty, 21) * 0.12f + Fractal(u * 4, v * 4, tiles * 4, 7, 2) * 0.1f;
  // Light and dark alternate like a chessboard; four tiles a side is even, so the pattern
  // continues across the wrap.
  Color tile = (tx + ty) % 2 ? Color{0.78f, 0.78f, 0.74f, 1} : Color{0.22f, 0.24f, 0.26f, 1};
  Color c = grout ? Color{0.35f, 0.33f, 0.3f, 1} : Mix(tile, {0, 0, 0, 1}, shade);
  // Grout sunk between the tiles, their edges rounded off.
  float edge = std::min({fu - 0.04f, 1 - fu, fv - 0.04f, 1 - fv});
  // Height climbs from 0.6 at the rim to 1 at 0.06 inside it: an edge of 0.03 gives 0.6 + 0.4 *
  // 0.5 = 0.8.
  return {c, grout ? 0.f : 0.6f + 0.4f * std::min(edge / 0.06f, 1.f)};
}

Texel Fabric(float u, float v, int x, int y, int size) {
  // A plain weave: threads over and under each other, worn in patches.
  float weft = 0.5f + 0.5f * std::sin(u * 2 * kPi * 48);
  float warp = 0.5f + 0.5f * std::sin(v * 2 * kPi * 48);
  // Multiplying before dividing keeps the integer cells even: at size 256, x = 5 gives 240 / 256 =
  // 0 and x = 6 gives 288 / 256 = 1.
  bool over = ((x * 48 / size) + (y * 48 / size)) % 2 == 0;
  float thread = over ? weft : warp;
  float wear = Fractal(u * 6, v * 6, 6, 17, 3);
  float shade = 0.72f + 0.2f * thread + 0.16f * (wear - 0.5f);
  return {{shade, shade * 0.98f, shade * 0.95f, 1}, thread};
}

Texel Wallpaper(float u, float v, int, int, int) {
  // Faded stripes with an embossed diamond between them, strips of paper side by side, damp
  // stains coming through from the wall.
  float su = u * 8, sv = v * 8;
  float fu = su - std::floor(su), fv = sv - std::floor(sv);
  // Distance from the cell's centre measured as |x| + |y|, whose contours are diamonds; the band
  // from 0.18 to 0.28 leaves an outline.
  float diamond = std::fabs(fu - 0.5f) + std::fabs(fv - 0.5f);
  bool motif = diamond < 0.28f && diamond > 0.18f;
  bool stripe = fu < 0.06f || fu > 0.94f;
  float damp = Fractal(u * 3, v * 3, 3, 31, 3);
  float seam = std::fmod(u * 2, 1.f);
  Color paper{0.58f, 0.5f, 0.38f, 1};
  Color c = stripe ? Color{0.42f, 0.3f, 0.26f, 1} : motif ? Color{0.5f, 0.4f, 0.3f, 1} : paper;
  // Only damp above 0.55 shows, so stains stay in patches: 0.75 mixes in 0.2 * 1.6 = 0.32 of the
  // stain colour.
  c = Mix(c, {0.32f, 0.28f, 0.2f, 1}, std::max(damp - 0.55f, 0.f) * 1.6f);
  float h = motif ? 1.f : 0.5f;
  if (seam < 0.004f || seam > 0.996f) h = 0.2f;
  return {c, h + 0.1f * Fractal(u * 32, v * 32, 32, 37, 2)};
}

Texel Rust(float u0, float v0, int, int, int) {
  // Iron gone brown in blotches, rough and flaking, pitted where it is worst.
  float u = u0 * 4, v = v0 * 4;
  float rust = Fractal(u, v, 4, 41, 4);
  float flake = Fractal(u * 8, v * 8, 32, 43, 2);
  // Stretches a narrow band of noise into the full range, so blotches have distinct borders: bare
  // metal up to 0.42, full rust from 0.67.
  float t = std::clamp((rust - 0.42f) * 4, 0.f, 1.f);
  Color metal = Mix({0.36f, 0.36f, 0.37f, 1}, {0.28f, 0.28f, 0.3f, 1}, flake);
  Color brown = Mix({0.45f, 0.22f, 0.1f, 1}, {0.28f, 0.13f, 0.06f, 1}, flake);
  Color c = Mix(metal, brown, t);
  // About 7% of the small cells are pits; the depth is scaled by t below, so bare metal has none.
  float pit = Hash(static_cast<int>(u * 24), static_cast<int>(v * 24), 47) > 0.93f ? -0.3f : 0.f;
  return {c, 0.3f + t * (0.4f + 0.3f * flake) + pit * t};
}

Bitmap Paint(int size, TexelFn f) {
  Bitmap img = Blank(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Dividing by size keeps u and v below 1, so the last column doesn't repeat the first.
      float u = static_cast<float>(x) / static_cast<float>(size);
      float v = static_cast<float>(y) / static_cast<float>(size);
      img.Set(x, y, f(u, v, x, y, size).color);
    }
  return img;
}

// The normals of the relief, x along u, y along v, z out of the surface, stored as 0.5 + n/2.
// `depth` is how far the height's full range stands out, in texels.
Bitmap Relief(int size, TexelFn f, float depth) {
  // Heights are computed once up front, since each normal reads four neighbours.
  std::vector<float> h(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      h[static_cast<size_t>(y) * size + x] =
          f(static_cast<float>(x) / static_cast<float>(size),
            static_cast<float>(y) / static_cast<float>(size), x, y, size)
              .height;
  auto at = [&](int x, int y) {
    // Neighbours wrap around the edges, so the normal map tiles like the picture.
    return h[static_cast<size_t>((y + size) % size) * size + (x + size) % size];
  };
  Bitmap img = Blank(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Central difference: the neighbours are two texels apart, hence the half. With depth 2, a
      // rise of 0.5 between them gives dx = 0.5.
      float dx = (at(x + 1, y) - at(x - 1, y)) * 0.5f * depth;
      float dy = (at(x, y + 1) - at(x, y - 1)) * 0.5f * depth;
      // The normal leans away from the rise, so the slopes are negated; dx = 0.5 and dy = 0 give
      // about (-0.45, 0, 0.89).
      Vec3 n = Vec3{-dx, -dy, 1}.normalized();
      img.Set(x, y, {0.5f + 0.5f * n.x, 0.5f + 0.5f * n.y, 0.5f + 0.5f * n.z, 1});
    }
  return img;
}

struct ProceduralMaterial {
  std::string_view name;
  TexelFn fn;
  float depth;
};
// A material added here becomes available by name as both texture and relief.
constexpr ProceduralMaterial kMaterials[] = {
    {"plaster", Plaster, 2},  {"wood", Wood, 2.5f},        {"tiles", Tiles, 6},
    {"fabric", Fabric, 1.5f}, {"wallpaper", Wallpaper, 2}, {"rust", Rust, 4},
};

// The pointer refers to the static table, so it stays valid; null means an unknown name.
const ProceduralMaterial* FindMaterial(std::string_view name) {
  for (const ProceduralMaterial& m : kMaterials)
    if (m.name == name) return &m;
  return nullptr;
}

}  // namespace

Bitmap MakePlaster(int size) {
  return Paint(size, Plaster);
}
Bitmap MakeWood(int size) {
  return Paint(size, Wood);
}
Bitmap MakeTiles(int size) {
  return Paint(size, Tiles);
}
Bitmap MakeFabric(int size) {
  return Paint(size, Fabric);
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
  // Loose limits accept both placeholder shades, stored as 255, 0, 255 and 140, 0, 140, and
  // slightly altered copies of them.
  return r > 100 && b > 100 && g < 40 && std::abs(int(r) - int(b)) < 40;
}

std::optional<Bitmap> MakeProceduralTexture(std::string_view name) {
  if (const ProceduralMaterial* m = FindMaterial(name)) return Paint(256, m->fn);
  // White is kept out of the table because it has no relief.
  if (name == "white") return MakeSolid({1, 1, 1, 1});
  return std::nullopt;
}

std::optional<Bitmap> MakeProceduralRelief(std::string_view name) {
  if (const ProceduralMaterial* m = FindMaterial(name)) return Relief(256, m->fn, m->depth);
  return std::nullopt;
}

std::optional<Bitmap> DecodeImage(std::string_view bytes, std::string* error,
                                  const ImageLimits& limits) {
  std::optional<Picture> p =
      DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), limits, error);
  if (!p) return std::nullopt;
  // Moves the decoded pixels instead of copying them.
  return Bitmap{p->width, p->height, std::move(p->rgba)};
}

bool WritePng(const std::string& path, const Bitmap& img) {
  if (img.width <= 0 || img.height <= 0) return false;
  // The last size is the row stride in bytes, four per texel with no padding; stb returns 0 on
  // failure.
  return stbi_write_png(path.c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4) !=
         0;
}

}  // namespace wh
