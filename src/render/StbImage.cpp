// The image decoder, compiled here once with only the formats levels use and
// with our size limit, so an oversized or exotic file is simply undecodable.
#include "CTexture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_MAX_DIMENSIONS velorun::TEXTURE_MAX_DIMENSION
#include <stb/stb_image.h>
