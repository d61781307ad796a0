// Level textures are shared between players: a PNG, JPEG, TGA or BMP file
// goes through the image decoder as the game configures it (StbImage.cpp:
// those four formats and the texture size limit) and asks it (four channels).
#include "render/CTexture.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(INT_MAX))
        return 0;
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
    if (pixels == nullptr)
        return 0;
    // The upload reads width * height * 4 bytes: they must all be there.
    if (width <= 0 || height <= 0 || width > velorun::TEXTURE_MAX_DIMENSION || height > velorun::TEXTURE_MAX_DIMENSION)
        std::abort();
    volatile stbi_uc last = pixels[static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 - 1];
    (void)last;
    stbi_image_free(pixels);
    return 0;
}
