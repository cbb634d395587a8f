#pragma once
// Sprites: RGBA pictures the user interface draws. Loaded from PNG or JPEG files (or bytes of a
// download), or generated in code (solid, rounded panel, circle).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace wh {

class Sprite;
using SpritePtr = std::shared_ptr<Sprite>;

class Sprite {
 public:
  // Pictures larger than this on either side are refused.
  static constexpr int kMaxSide = 4096;
  // Encoded pictures larger than this are refused before decoding.
  static constexpr size_t kMaxBytes = 32u << 20;

  Sprite(int width, int height, std::vector<uint8_t> rgba, std::string name);

  // Decodes PNG or JPEG bytes. Null with a reason in *error when the bytes are not one of those,
  // are damaged, or are too big.
  static SpritePtr Decode(const uint8_t* bytes, size_t size, const std::string& name,
                          std::string* error);
  // Reads and decodes a file; a missing or bad file logs one error line and gives Placeholder().
  // `name` (default: the path) is what scene data calls it.
  static SpritePtr Load(const std::string& path, const std::string& name = {});
  // The picture shown where one could not be had: magenta, so that it is seen.
  static SpritePtr Placeholder(const std::string& name = "missing");

  static SpritePtr Solid(int width, int height, Color color, const std::string& name = "solid");
  // A white panel with rounded corners of `radius` pixels (antialiased), for tinting.
  static SpritePtr RoundedPanel(int width, int height, int radius,
                                const std::string& name = "panel");
  // A white disc (antialiased) on transparent, e.g. the joystick's pad and knob.
  static SpritePtr Circle(int diameter, const std::string& name = "circle");

  int width() const { return width_; }
  int height() const { return height_; }
  // Rows from the top, 4 bytes per pixel (r, g, b, a), not premultiplied.
  const std::vector<uint8_t>& pixels() const { return rgba_; }
  const std::string& name() const { return name_; }
  bool placeholder() const { return placeholder_; }
  // Unique per sprite; with version() a renderer knows when to upload again.
  uint64_t id() const { return id_; }
  uint32_t version() const { return version_; }
  // Centre of the picture by default (0.5, 0.5), as fractions of its size.
  Vec2 pivot{0.5f, 0.5f};
  // Pixels at each edge that keep their size when the picture is stretched (rounded corners): an
  // image draws them unscaled and stretches only the middle. 0 stretches the whole picture.
  int border = 0;

  // Replaces the pixels (e.g. a picture that finished downloading).
  void SetPixels(int width, int height, std::vector<uint8_t> rgba);

 private:
  int width_, height_;
  std::vector<uint8_t> rgba_;
  std::string name_;
  bool placeholder_ = false;
  uint64_t id_;
  uint32_t version_ = 1;
};

// In scene data a sprite is named: "builtin:white", "builtin:circle", "builtin:panel" are made in
// code; any other name is a file assets/sprites/NAME.png (or .jpg) read through the UI system's
// cache. null or "" leaves it unset.
template <>
struct Codec<SpritePtr> {
  static void Read(SpritePtr& v, const json& j, RefResolver&);
  static json Write(const SpritePtr& v, RefResolver&);
};

}  // namespace wh
