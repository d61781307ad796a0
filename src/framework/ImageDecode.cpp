#include "ImageDecode.h"
#include "StbImage.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include "framework/RegularFile.h"

#include <memory>

namespace velorun {

namespace {

std::uint32_t readLe32(std::span<const unsigned char> bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16
        | std::uint32_t(bytes[at + 3]) << 24;
}

bool isBmp(std::span<const unsigned char> bytes)
{
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

// A BMP's height is signed (negative: rows top first) and the decoder takes
// its absolute value, which INT_MIN does not have.
std::string checkBmp(std::span<const unsigned char> bytes)
{
    constexpr std::size_t HEADER_SIZE_AT = 14;
    constexpr std::size_t HEIGHT_AT = 22;
    constexpr std::uint32_t CORE_HEADER_SIZE = 12; // 16-bit sizes, unsigned
    if (bytes.size() < HEIGHT_AT + 4 || readLe32(bytes, HEADER_SIZE_AT) == CORE_HEADER_SIZE)
        return {};
    if (readLe32(bytes, HEIGHT_AT) == 0x80000000u)
        return "the BMP declares a height of -2147483648";
    return {};
}

bool isJpeg(std::span<const unsigned char> bytes)
{
    return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

// A Huffman table holds at most 256 codes; the decoder we build with trusts
// the 16 code counts and writes past its tables when they add up to more (as
// it reads, bytes past the end of the file count as zeros).
std::string checkHuffmanTables(std::span<const unsigned char> bytes, std::size_t body, std::size_t end)
{
    constexpr std::size_t MAX_CODES = 256;
    const auto byteAt = [&bytes](std::size_t i) -> std::size_t { return i < bytes.size() ? bytes[i] : 0; };
    std::size_t at = body;
    // Tables follow one another until the segment ends (or the file does:
    // from there on the decoder sees only empty tables).
    while (at + 17 <= end && at < bytes.size()) {
        std::size_t codes = 0;
        for (std::size_t i = 1; i <= 16; ++i)
            codes += byteAt(at + i);
        if (codes > MAX_CODES)
            return "the JPEG declares a Huffman table of " + std::to_string(codes) + " codes, more than " +
                   std::to_string(MAX_CODES);
        at += 17 + codes;
    }
    return {};
}

// The decoder fills a component only from scans that start its coefficients
// (spectral start 0, no successive approximation); a frame whose component
// has no such scan would decode to whatever its buffer held. Walks the
// markers, skipping entropy-coded data, and asks each frame component for one.
std::string checkJpeg(std::span<const unsigned char> bytes)
{
    constexpr unsigned char SOF0 = 0xC0, SOF1 = 0xC1, SOF2 = 0xC2, DHT = 0xC4, SOS = 0xDA, EOI = 0xD9;
    std::vector<unsigned char> frameComponents;
    std::vector<unsigned char> startedComponents;
    bool haveFrame = false;
    std::size_t at = 2;
    while (at + 1 < bytes.size()) {
        // Anything but a marker with a segment (entropy-coded data, stuffed
        // 0xFF00, restart markers, fill bytes) is passed over.
        const unsigned char marker = bytes[at + 1];
        if (bytes[at] != 0xFF || marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD8)
            || marker == 0x01) {
            ++at;
            continue;
        }
        if (marker == EOI || at + 4 > bytes.size())
            break;
        const std::size_t length = std::size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        const std::size_t body = at + 4;
        const std::size_t end = at + 2 + length;
        // Checked before the segment's end is: the decoder reads a Huffman
        // table even when the file ends inside it.
        if (marker == DHT) {
            if (std::string problem = checkHuffmanTables(bytes, body, end); !problem.empty())
                return problem;
        }
        if (length < 2 || end > bytes.size())
            break;
        if ((marker == SOF0 || marker == SOF1 || marker == SOF2) && !haveFrame && length >= 8) {
            const std::size_t count = bytes[body + 5];
            for (std::size_t i = 0; i < count && body + 6 + 3 * i < end; ++i)
                frameComponents.push_back(bytes[body + 6 + 3 * i]);
            haveFrame = true;
        } else if (marker == SOS && length >= 3) {
            const std::size_t count = bytes[body];
            const std::size_t spectralStart = body + 1 + 2 * count;
            if (spectralStart + 2 < end && bytes[spectralStart] == 0 && (bytes[spectralStart + 2] >> 4) == 0) {
                for (std::size_t i = 0; i < count; ++i)
                    startedComponents.push_back(bytes[body + 1 + 2 * i]);
            }
        }
        at = end;
    }
    if (!haveFrame)
        return {}; // the decoder refuses it itself
    for (const unsigned char component : frameComponents) {
        if (std::find(startedComponents.begin(), startedComponents.end(), component) == startedComponents.end())
            return "the JPEG has no scan data for component " + std::to_string(component);
    }
    return {};
}

} // namespace

bool readImageFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error)
{
    return imageFileBytes(readRegularFile(path, TEXTURE_FILE_MAX_BYTES), bytes, error);
}

std::string channelsProblem(int channels)
{
    if (channels == 1 || channels == 3 || channels == 4)
        return {};
    return "the image has " + std::to_string(channels) + " channels; textures have 1, 3 or 4";
}

bool imageFileBytes(const FileRead& file, std::vector<unsigned char>& bytes, std::string& error)
{
    bytes.clear();
    switch (file.status) {
    case FileReadStatus::read:
        bytes.assign(file.bytes.begin(), file.bytes.end());
        return true;
    case FileReadStatus::cannotOpen:
        error = "the file cannot be opened";
        return false;
    case FileReadStatus::notAFile:
        error = "the file is " + file.kind + ", not a regular file";
        return false;
    case FileReadStatus::tooLarge:
        error = "the file is over " + std::to_string(TEXTURE_FILE_MAX_BYTES) + " bytes";
        return false;
    case FileReadStatus::cannotRead:
        break;
    }
    error = "the file cannot be read";
    return false;
}

bool readImageSize(std::span<const unsigned char> bytes, int& width, int& height, std::string& error)
{
    width = 0;
    height = 0;
    if (bytes.empty()) {
        error = "the file is empty";
        return false;
    }
    if (bytes.size() > std::size_t(INT_MAX)) {
        error = "the file is over 2 GB";
        return false;
    }
    // Header faults the decoder would trip over itself, found before it runs.
    error = isBmp(bytes) ? checkBmp(bytes) : isJpeg(bytes) ? checkJpeg(bytes) : std::string();
    if (!error.empty())
        return false;
    int channels = 0;
    if (!stb::info(bytes.data(), int(bytes.size()), width, height, channels)) {
        error = std::string("unreadable image header (") + stb::failureReason() + ")";
        return false;
    }
    // A BMP stored top row first declares a negative height.
    if (isBmp(bytes) && height < 0)
        height = -height;
    if (width <= 0 || height <= 0 || width > TEXTURE_MAX_DIMENSION || height > TEXTURE_MAX_DIMENSION) {
        error = "declared size " + std::to_string(width) + "x" + std::to_string(height) + " is outside 1 to "
            + std::to_string(TEXTURE_MAX_DIMENSION) + " pixels a side";
        return false;
    }
    return true;
}

bool decodeImage(std::span<const unsigned char> bytes, DecodedImage& image, int& channels, std::string& error)
{
    image = {};
    channels = 0;
    // Checked before decoding: the header alone must not decide how much we allocate.
    int width = 0;
    int height = 0;
    if (!readImageSize(bytes, width, height, error))
        return false;
    int decodedWidth = 0;
    int decodedHeight = 0;
    int fileChannels = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> pixels(
        stb::load(bytes.data(), int(bytes.size()), decodedWidth, decodedHeight, fileChannels, 4), stb::release);
    if (!pixels) {
        error = std::string("the image data cannot be decoded (") + stb::failureReason() + ")";
        return false;
    }
    if (decodedWidth != width || decodedHeight != height) {
        error = "the image decodes to another size than its header declares";
        return false;
    }
    image.width = width;
    image.height = height;
    const std::size_t size = std::size_t(width) * std::size_t(height) * 4;
    image.rgba.assign(pixels.get(), pixels.get() + size);
    channels = fileChannels;
    return true;
}

bool decodeImage(std::span<const unsigned char> bytes, DecodedImage& image, std::string& error)
{
    int channels = 0;
    return decodeImage(bytes, image, channels, error);
}

} // namespace velorun
