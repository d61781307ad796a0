// The image decoder, compiled here once with only the formats levels use and
// with our size limit, so an oversized or exotic file is simply undecodable.
// Callers go through decodeImage (ImageDecode.h), which adds the header checks
// this configuration cannot make itself.
#include "ImageDecode.h"
#include "StbImage.h"

#include <cstdlib>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS velorun::TEXTURE_MAX_DIMENSION
// Zeroed buffers: a damaged file whose data stops early (a JPEG restart
// interval cut short) leaves black texels, never what memory held before.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#include <stb/stb_image.h>

namespace velorun::stb {

bool info(const unsigned char* bytes, int size, int& width, int& height, int& channels)
{
    return stbi_info_from_memory(bytes, size, &width, &height, &channels) != 0;
}

unsigned char* load(const unsigned char* bytes, int size, int& width, int& height, int& channels, int wanted)
{
    return stbi_load_from_memory(bytes, size, &width, &height, &channels, wanted);
}

void release(void* pixels)
{
    stbi_image_free(pixels);
}

const char* failureReason()
{
    return stbi_failure_reason();
}

} // namespace velorun::stb
