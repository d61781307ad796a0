// DDS files come with levels, so anything may be in one: the reader must give
// an image or the empty image, and never read or allocate past what it holds.
#include "framework/Dds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const velorun::DdsImage image = velorun::decodeDdsImage({data, size}, "fuzz input");
    if (image.empty())
        return 0;
    // The upload hands GL exactly `size` bytes of `data`: they must be ours.
    if (image.size == 0 || image.size > size || image.width == 0 || image.height == 0 || image.format == 0)
        std::abort();
    volatile std::uint8_t last = image.data[image.size - 1];
    (void)last;
    return 0;
}
