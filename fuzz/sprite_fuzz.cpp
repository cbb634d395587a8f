// A picture through the sprite loader: only PNG and JPEG, at most 4096 pixels a side and the
// byte cap, read from a file as downloaded pictures are.
#include <cstdio>

#include "fuzz_support.h"
#include "platform/ui/sprite.h"

WH_FUZZ_TARGET(sprite) {
  std::string err;
  wh::SpritePtr s = wh::Sprite::Decode(data, size, "fuzz", &err);
  if (s && (s->width() > wh::Sprite::kMaxSide || s->height() > wh::Sprite::kMaxSide ||
            s->pixels().size() != static_cast<size_t>(s->width()) * s->height() * 4)) {
    std::fprintf(stderr, "sprite of %dx%d with %zu bytes\n", s->width(), s->height(),
                 s->pixels().size());
    std::abort();
  }
  std::string path = wh::fuzz::Scratch() + "/picture";
  wh::fuzz::WriteFile(path, wh::fuzz::Text(data, size));
  wh::SpritePtr loaded = wh::Sprite::Load(path, "fuzz");
  if (!loaded || (s && loaded->placeholder())) std::abort();
  return 0;
}
