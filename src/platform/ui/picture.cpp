#include "platform/ui/picture.h"

#include <fmt/format.h>
#include <stb_image.h>
#include <turbojpeg.h>

#include <algorithm>
#include <memory>

namespace wh {

namespace {

bool IsPng(const uint8_t* b, size_t n) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return n >= 8 && std::equal(sig, sig + 8, b);
}
bool IsJpeg(const uint8_t* b, size_t n) {
  return n >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff;
}

std::string OverSize(int w, int h, int side) {
  return fmt::format("picture of {}x{} pixels is over the limit of {}x{}", w, h, side, side);
}

// JPEG goes through libjpeg-turbo: the stb decoder of Debian 12 writes out of bounds on scans
// that name undefined Huffman tables or tables of more than 256 codes.
std::optional<Picture> DecodeJpeg(const uint8_t* bytes, size_t size, const PictureLimits& limits,
                                  std::string* error) {
  std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
  if (!tj) {
    *error = "damaged picture: the JPEG decoder could not start";
    return std::nullopt;
  }
  auto* in = const_cast<unsigned char*>(bytes);  // the API is not const-correct
  auto length = static_cast<unsigned long>(size);
  int w = 0, h = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(tj.get(), in, length, &w, &h, &subsampling, &colourspace) != 0) {
    *error = std::string("unreadable picture header: ") + tjGetErrorStr2(tj.get());
    return std::nullopt;
  }
  if (w <= 0 || h <= 0 || w > limits.maxSide || h > limits.maxSide) {
    *error = OverSize(w, h, limits.maxSide);
    return std::nullopt;
  }
  Picture p;
  p.width = w;
  p.height = h;
  p.rgba.resize(static_cast<size_t>(w) * h * 4);
  // A warning means damaged data that would show as garbage; a hostile progressive file could
  // otherwise make the decoder run thousands of scans.
  if (tjDecompress2(tj.get(), in, length, p.rgba.data(), w, 0, h, TJPF_RGBA,
                    TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
    *error = std::string("damaged picture: ") + tjGetErrorStr2(tj.get());
    return std::nullopt;
  }
  return p;
}

// stb takes a chunk's stated length on trust and reserves it before reading: a 200-byte file
// whose IDAT claims 2 GB would take 2 GB. Every chunk must fit in the bytes there are.
bool ChunksFit(const uint8_t* bytes, size_t size) {
  size_t at = 8;
  while (size - at >= 12) {
    uint32_t length = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                      uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    if (length > size - at - 12) return false;
    if (std::equal(bytes + at + 4, bytes + at + 8, "IEND")) return true;
    at += 12 + size_t(length);
  }
  return false;
}

std::optional<Picture> DecodePng(const uint8_t* bytes, size_t size, const PictureLimits& limits,
                                 std::string* error) {
  int w = 0, h = 0, comp = 0;
  int length = static_cast<int>(size);
  if (!stbi_info_from_memory(bytes, length, &w, &h, &comp)) {
    *error = std::string("unreadable picture header: ") + stbi_failure_reason();
    return std::nullopt;
  }
  if (w <= 0 || h <= 0 || w > limits.maxSide || h > limits.maxSide) {
    *error = OverSize(w, h, limits.maxSide);
    return std::nullopt;
  }
  if (!ChunksFit(bytes, size)) {
    *error = "damaged picture: a PNG chunk runs past the end of the file";
    return std::nullopt;
  }
  std::unique_ptr<stbi_uc, void (*)(void*)> data(
      stbi_load_from_memory(bytes, length, &w, &h, &comp, 4), stbi_image_free);
  if (!data) {
    *error = std::string("damaged picture: ") + stbi_failure_reason();
    return std::nullopt;
  }
  Picture p;
  p.width = w;
  p.height = h;
  p.rgba.assign(data.get(), data.get() + static_cast<size_t>(w) * h * 4);
  return p;
}

}  // namespace

std::optional<Picture> DecodePicture(const uint8_t* bytes, size_t size, const PictureLimits& limits,
                                     std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (!bytes || size == 0) {
    *error = "no picture data";
    return std::nullopt;
  }
  if (size > limits.maxBytes) {
    *error = fmt::format("picture of {} bytes is over the limit of {}", size, limits.maxBytes);
    return std::nullopt;
  }
  if (IsJpeg(bytes, size)) return DecodeJpeg(bytes, size, limits, error);
  if (IsPng(bytes, size)) return DecodePng(bytes, size, limits, error);
  *error = "not a PNG or JPEG picture";
  return std::nullopt;
}

}  // namespace wh
