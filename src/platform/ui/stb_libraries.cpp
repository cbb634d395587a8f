// The stb libraries built from Debian's headers with our flags instead of the prebuilt library,
// so that our sanitizers and fuzzers see inside them. Their PNG decoder reads downloaded
// pictures: its working memory starts zeroed, and it decodes nothing but PNG (JPEG goes
// through libjpeg-turbo, see picture.cpp).
#include <cstdlib>

#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(p, size) std::realloc(p, size)
#define STBI_FREE(p) std::free(p)
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
