#include "Dds.h"

#include "FileLimits.h"
#include "PrintableText.h"
#include "RegularFile.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>
#include <vector>

namespace velorun {

namespace {

constexpr std::size_t MAGIC_BYTES = 4;
constexpr std::size_t HEADER_BYTES = 124;
constexpr std::size_t DX10_HEADER_BYTES = 20;

// Offsets inside the 124-byte header.
constexpr std::size_t FLAGS_OFFSET = 4;
constexpr std::size_t HEIGHT_OFFSET = 8;
constexpr std::size_t WIDTH_OFFSET = 12;
constexpr std::size_t MIP_COUNT_OFFSET = 24;
constexpr std::size_t PIXEL_FLAGS_OFFSET = 76;
constexpr std::uint32_t FLAG_MIP_COUNT = 0x20000;
constexpr std::size_t FOURCC_OFFSET = 80;
constexpr std::uint32_t PIXEL_FLAG_FOURCC = 0x4;

constexpr std::uint32_t fourCC(const char (&code)[5])
{
    return std::uint32_t(std::uint8_t(code[0])) | std::uint32_t(std::uint8_t(code[1])) << 8
        | std::uint32_t(std::uint8_t(code[2])) << 16 | std::uint32_t(std::uint8_t(code[3])) << 24;
}

// DXGI_FORMAT values of the DX10 header that we accept.
constexpr std::uint32_t DXGI_BC1_UNORM = 71;
constexpr std::uint32_t DXGI_BC1_UNORM_SRGB = 72;
constexpr std::uint32_t DXGI_BC2_UNORM = 74;
constexpr std::uint32_t DXGI_BC2_UNORM_SRGB = 75;
constexpr std::uint32_t DXGI_BC3_UNORM = 77;
constexpr std::uint32_t DXGI_BC3_UNORM_SRGB = 78;

std::uint32_t readLe32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
}

// sRGB files get the linear format and DXT1 without alpha the one with alpha:
// the game treats every texture alike. 0 means unsupported.
std::uint32_t glFormatOfFourCC(std::uint32_t code)
{
    if (code == fourCC("DXT1"))
        return DDS_GL_DXT1;
    if (code == fourCC("DXT3"))
        return DDS_GL_DXT3;
    if (code == fourCC("DXT5"))
        return DDS_GL_DXT5;
    return 0;
}

std::uint32_t glFormatOfDxgi(std::uint32_t dxgi)
{
    switch (dxgi) {
    case DXGI_BC1_UNORM:
    case DXGI_BC1_UNORM_SRGB:
        return DDS_GL_DXT1;
    case DXGI_BC2_UNORM:
    case DXGI_BC2_UNORM_SRGB:
        return DDS_GL_DXT3;
    case DXGI_BC3_UNORM:
    case DXGI_BC3_UNORM_SRGB:
        return DDS_GL_DXT5;
    default:
        return 0;
    }
}

// Bytes of one level's 4x4 blocks; fits 64 bits for any 32-bit size.
std::uint64_t levelBytes(std::uint32_t width, std::uint32_t height, std::uint64_t blockBytes)
{
    return (std::uint64_t(width) + 3) / 4 * ((std::uint64_t(height) + 3) / 4) * blockBytes;
}

// Levels in a full chain from width x height down to 1x1.
std::uint32_t fullChainLength(std::uint32_t width, std::uint32_t height)
{
    std::uint32_t levels = 1;
    for (std::uint32_t side = std::max(width, height); side > 1; side /= 2)
        ++levels;
    return levels;
}

DdsImage notLoaded(const std::string& path)
{
    std::cout << "Unable to load DDS image file from path[" << printableText(path) << "]" << std::endl;
    return {};
}

} // namespace

DdsImage decodeDdsImage(std::span<const std::uint8_t> bytes, const std::string& name)
{
    const std::uint64_t fileSize = bytes.size();
    if (fileSize < MAGIC_BYTES + HEADER_BYTES)
        return notLoaded(name);
    if (bytes[0] != 'D' || bytes[1] != 'D' || bytes[2] != 'S' || bytes[3] != ' ')
        return notLoaded(name);
    const std::uint8_t* header = bytes.data() + MAGIC_BYTES;
    const std::uint32_t height = readLe32(header + HEIGHT_OFFSET);
    const std::uint32_t width = readLe32(header + WIDTH_OFFSET);
    if (width == 0 || height == 0)
        return notLoaded(name);

    std::uint32_t format = 0;
    std::uint64_t dataOffset = MAGIC_BYTES + HEADER_BYTES;
    const std::uint32_t code = readLe32(header + FOURCC_OFFSET);
    if (readLe32(header + PIXEL_FLAGS_OFFSET) & PIXEL_FLAG_FOURCC) {
        if (code == fourCC("DX10")) {
            if (fileSize < MAGIC_BYTES + HEADER_BYTES + DX10_HEADER_BYTES)
                return notLoaded(name);
            format = glFormatOfDxgi(readLe32(bytes.data() + MAGIC_BYTES + HEADER_BYTES));
            // The blocks follow the extended header; reading them from the end
            // of the plain header would turn its 20 bytes into texels.
            dataOffset += DX10_HEADER_BYTES;
        } else {
            format = glFormatOfFourCC(code);
        }
    }
    if (format == 0) {
        std::cout << "Unable to load DDS image file [" << printableText(name) << "] due to an unsupported format." << std::endl;
        return {};
    }

    // The top level's size follows from the dimensions alone. The header's
    // linear-size field is not trusted: writers leave it 0, and a lying one
    // must neither make the upload read past our block nor size it.
    // Blocks per side stay below 2^31, so their product fits; the byte count
    // could not, hence the division on the other side.
    const std::uint64_t blockBytes = format == DDS_GL_DXT1 ? 8 : 16;
    const std::uint64_t blocks = (std::uint64_t(width) + 3) / 4 * ((std::uint64_t(height) + 3) / 4);
    const std::uint64_t available = fileSize - dataOffset;
    if (blocks > available / blockBytes || blocks * blockBytes > std::numeric_limits<std::uint32_t>::max())
        return notLoaded(name); // truncated: the top level is not all there
    const std::uint64_t size = blocks * blockBytes;

    // Further levels are taken only as announced (a count of 0 or 1 means the
    // top alone), never beyond a full chain, and only while each is wholly in
    // the file: a cut-off chain keeps the levels before the cut.
    std::uint32_t announced = 1;
    if (readLe32(header + FLAGS_OFFSET) & FLAG_MIP_COUNT)
        announced = std::clamp<std::uint32_t>(readLe32(header + MIP_COUNT_OFFSET), 1, fullChainLength(width, height));
    DdsImage image;
    image.levels.push_back({width, height, 0, std::uint32_t(size)});
    std::uint64_t total = size;
    for (std::uint32_t level = 1; level < announced; ++level) {
        const DdsLevel& above = image.levels.back();
        const std::uint32_t levelWidth = std::max<std::uint32_t>(above.width / 2, 1);
        const std::uint32_t levelHeight = std::max<std::uint32_t>(above.height / 2, 1);
        const std::uint64_t levelSize = levelBytes(levelWidth, levelHeight, blockBytes);
        if (levelSize > available - total)
            break;
        image.levels.push_back({levelWidth, levelHeight, total, std::uint32_t(levelSize)});
        total += levelSize;
    }

    image.data = std::make_unique<std::uint8_t[]>(total);
    std::memcpy(image.data.get(), bytes.data() + dataOffset, total);
    image.width = width;
    image.height = height;
    image.size = std::uint32_t(size);
    image.format = format;
    return image;
}

DdsImage loadDdsImage(const std::string& path)
{
    const FileRead file = readRegularFile(path, TEXTURE_FILE_MAX_BYTES);
    if (file.status != FileReadStatus::read)
        return notLoaded(path);
    return decodeDdsImage({reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size()}, path);
}

bool hasDdsSuffix(const std::string& path)
{
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".dds") == 0;
}

} // namespace velorun
