#pragma once
// RGBA pictures on the CPU: the textures made in code, decoded files, and PNG output.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/picture.h"

namespace wh {

struct Bitmap {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows from the top
  Color At(int x, int y) const;
  void Set(int x, int y, Color c);
};

// Seamless 256x256 textures made at start-up.
Bitmap MakePlaster(int size = 256);
Bitmap MakeWood(int size = 256);
Bitmap MakeTiles(int size = 256);
Bitmap MakeFabric(int size = 256);
Bitmap MakeSolid(Color c, int size = 4);
// Magenta and dark magenta squares: what a missing texture looks like.
Bitmap MakePlaceholder(int size = 64);
bool IsPlaceholderColor(uint8_t r, uint8_t g, uint8_t b);
// The texture of this built-in name ("plaster", "wood", "tiles", "fabric", "wallpaper", "rust",
// "white").
std::optional<Bitmap> MakeProceduralTexture(std::string_view name);
// The normal map of a built-in texture's relief (x along the texture's u, y along v, z out, as
// 0.5 + n / 2); nothing for a flat one ("white") or an unknown name.
std::optional<Bitmap> MakeProceduralRelief(std::string_view name);

using ImageLimits = PictureLimits;
// Decodes PNG or JPEG bytes (nothing else); nothing on failure with the reason in `error`.
std::optional<Bitmap> DecodeImage(std::string_view bytes, std::string* error,
                                  const ImageLimits& limits = {});
bool WritePng(const std::string& path, const Bitmap& img);

}  // namespace wh
