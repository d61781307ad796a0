// Level textures are shared between players: a PNG, JPEG, TGA or BMP file
// goes through decodeImage, the game's one way in, which checks headers
// before stb_image sees them and holds images to the dimension limit.
#include "framework/ImageDecode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    velorun::DecodedImage image;
    std::string error;
    if (!velorun::decodeImage(std::span<const unsigned char>(data, size), image, error))
        return 0;
    // The upload reads width * height * 4 bytes: they must all be there.
    if (image.width <= 0 || image.height <= 0 || image.width > velorun::TEXTURE_MAX_DIMENSION
        || image.height > velorun::TEXTURE_MAX_DIMENSION
        || image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        std::abort();
    return 0;
}
