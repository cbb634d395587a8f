#pragma once
// Decoding PNG and JPEG bytes into RGBA pixels: the one decoder behind sprites and textures, which
// may come from the network, so the size is checked from the header before pixels are made.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wh {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows from the top
};

struct PictureLimits {
  int maxSide = 4096;
  size_t maxBytes = 32u << 20;
};

// Nothing on failure, with the reason in `error` ("no picture data", "... over the limit ...",
// "not a PNG or JPEG picture", "unreadable picture header: ...", "damaged picture: ...").
std::optional<Picture> DecodePicture(const uint8_t* bytes, size_t size, const PictureLimits& limits,
                                     std::string* error);

}  // namespace wh
