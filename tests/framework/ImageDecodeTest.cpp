// Decoding from memory: small images of each layout come out as RGBA rows,
// top first; hostile files are refused with their one-line reason before the
// decoder allocates or reads anything it should not.
#include "framework/ImageDecode.h"

#include "framework/Dds.h"
#include "framework/ShaderFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace velorun;

namespace {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = std::uint8_t(value);
    bytes[at + 1] = std::uint8_t(value >> 8);
}

void put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    put16(bytes, at, value);
    put16(bytes, at + 2, value >> 16);
}

// A 24-bit BMP, 2 pixels wide: rows of blue, green, red bytes padded to 8,
// stored in file order (bottom row first unless height is negative).
Bytes bmp(std::int32_t height, const Bytes& rows)
{
    Bytes bytes(54, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, std::uint32_t(54 + rows.size()));
    put32(bytes, 10, 54); // pixel data offset
    put32(bytes, 14, 40); // header size
    put32(bytes, 18, 2); // width
    put32(bytes, 22, std::uint32_t(height));
    put16(bytes, 26, 1); // planes
    put16(bytes, 28, 24); // bits per pixel
    bytes.insert(bytes.end(), rows.begin(), rows.end());
    return bytes;
}

// An uncompressed true-colour TGA, bottom row first.
Bytes tga(int width, int height, const Bytes& pixels)
{
    Bytes bytes(18, 0);
    bytes[2] = 2;
    put16(bytes, 12, std::uint32_t(width));
    put16(bytes, 14, std::uint32_t(height));
    bytes[16] = 24;
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

// A baseline JPEG frame of 1x1 pixel with these component ids, then these
// scans (each the component ids it covers), then the end marker.
Bytes jpeg(const Bytes& components, const std::vector<Bytes>& scans)
{
    Bytes bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, std::uint8_t(8 + 3 * components.size()), 8, 0, 1, 0, 1,
                std::uint8_t(components.size())};
    for (unsigned char id : components)
        bytes.insert(bytes.end(), {id, 0x11, 0});
    for (const Bytes& scan : scans) {
        bytes.insert(bytes.end(), {0xFF, 0xDA, 0, std::uint8_t(6 + 2 * scan.size()), std::uint8_t(scan.size())});
        for (unsigned char id : scan)
            bytes.insert(bytes.end(), {id, 0});
        bytes.insert(bytes.end(), {0, 63, 0, 0x12, 0x34});
    }
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    return bytes;
}

} // namespace

TEST(ImageDecode, SmallImagesComeOutAsRgbaRowsTopFirst)
{
    // File bytes are blue, green, red; rows padded to 4 bytes in a BMP.
    const Bytes blueRow{255, 0, 0, 255, 0, 0};
    const Bytes redRow{0, 0, 255, 0, 0, 255};
    const auto rows = [](const Bytes& first, const Bytes& second, std::size_t padding) {
        Bytes bytes = first;
        bytes.insert(bytes.end(), padding, 0);
        bytes.insert(bytes.end(), second.begin(), second.end());
        bytes.insert(bytes.end(), padding, 0);
        return bytes;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each is 2x2, a red row over a blue one.
    const Case cases[] = {
        {"BMP, bottom row first", bmp(2, rows(blueRow, redRow, 2))},
        {"BMP, top row first", bmp(-2, rows(redRow, blueRow, 2))},
        {"TGA, bottom row first", tga(2, 2, rows(blueRow, redRow, 0))},
    };
    const Bytes expected{255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedImage image;
        int channels = 0;
        std::string error;
        ASSERT_TRUE(decodeImage(c.bytes, image, channels, error)) << error;
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(channels, 3);
        EXPECT_EQ(image.rgba, expected);
    }
}

// Start of image, then one whole Huffman table segment with these 16 counts.
Bytes huffmanJpeg(const std::vector<unsigned char>& counts)
{
    std::size_t codes = 0;
    for (unsigned char count : counts)
        codes += count;
    const std::size_t length = 2 + 1 + counts.size() + codes;
    Bytes bytes{0xFF, 0xD8, 0xFF, 0xC4, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
    bytes.push_back(0x00); // a DC table, id 0
    bytes.insert(bytes.end(), counts.begin(), counts.end());
    bytes.resize(bytes.size() + codes, 0);
    return bytes;
}

TEST(ImageDecode, HostileFilesAreRefusedWithTheirReason)
{
    const std::string limit = std::to_string(TEXTURE_MAX_DIMENSION);
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    const Case cases[] = {
        {"empty", {}, "the file is empty"},
        {"not an image", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', ' ', 'o', 'f', ' ', 't', 'e',
                               'x', 't'},
         "unreadable image header (unknown image type)"},
        // The decoder's abs() of the height overflows.
        {"BMP height INT_MIN", bmp(INT32_MIN, Bytes(16, 0)), "the BMP declares a height of -2147483648"},
        // A frame and no scan decodes to whatever memory held.
        {"JPEG without scans", jpeg({1}, {}), "the JPEG has no scan data for component 1"},
        {"JPEG scan for one of three components", jpeg({1, 2, 3}, {{1}}),
         "the JPEG has no scan data for component 2"},
        // The decoder writes past its Huffman tables when their counts add
        // up to more than 256, even when the file ends inside the table.
        {"JPEG Huffman table cut short", Bytes{0xFF, 0xD8, 0xFF, 0xC4, 0x63, 0x63, 0x00, 0xFF, 0x63},
         "the JPEG declares a Huffman table of 354 codes, more than 256"},
        {"JPEG Huffman table of 257 codes", huffmanJpeg({16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 17}),
         "the JPEG declares a Huffman table of 257 codes, more than 256"},
        {"TGA over the limit", tga(TEXTURE_MAX_DIMENSION + 1, 1, {}),
         "declared size " + std::to_string(TEXTURE_MAX_DIMENSION + 1) + "x1 is outside 1 to " + limit
             + " pixels a side"},
        {"TGA without height", tga(4, 0, {}), "unreadable image header (unknown image type)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedImage image;
        std::string error;
        EXPECT_FALSE(decodeImage(c.bytes, image, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(image.rgba.empty());
        int width = 0;
        int height = 0;
        std::string sizeError;
        EXPECT_FALSE(readImageSize(c.bytes, width, height, sizeError));
        EXPECT_EQ(sizeError, c.error);
    }
}

// An 18-byte TGA may declare 8192x8192: its size is known before any decoding
// commits 256 MB to it.
TEST(ImageDecode, DeclaredSizeIsReadWithoutDecoding)
{
    int width = 0;
    int height = 0;
    std::string error;
    ASSERT_TRUE(readImageSize(tga(TEXTURE_MAX_DIMENSION, TEXTURE_MAX_DIMENSION, {}), width, height, error)) << error;
    EXPECT_EQ(width, TEXTURE_MAX_DIMENSION);
    EXPECT_EQ(height, TEXTURE_MAX_DIMENSION);
    ASSERT_TRUE(readImageSize(bmp(-2, Bytes(16, 0)), width, height, error)) << error;
    EXPECT_EQ(height, 2) << "a BMP stored top row first counts its rows";
}

TEST(ImageDecode, FilesOverTheLimitAreNotRead)
{
    const test::TempFolder temp;
    const std::filesystem::path path = temp.path / "big.tga";
    std::ofstream(path, std::ios::binary).put('x');
    std::filesystem::resize_file(path, TEXTURE_FILE_MAX_BYTES + 1); // sparse: nothing is written
    Bytes bytes;
    std::string error;
    EXPECT_FALSE(readImageFile(path.string(), bytes, error));
    EXPECT_EQ(error, "the file is over " + std::to_string(TEXTURE_FILE_MAX_BYTES) + " bytes");
    EXPECT_TRUE(bytes.empty());
    std::filesystem::resize_file(path, 3);
    EXPECT_TRUE(readImageFile(path.string(), bytes, error)) << error;
    EXPECT_EQ(bytes.size(), 3u);
    std::filesystem::remove(path);
    EXPECT_FALSE(readImageFile(path.string(), bytes, error));
    EXPECT_EQ(error, "the file cannot be opened");
}

// Textures and shaders are named files too: a named pipe (which would block
// a plain open for ever) or a link to /dev/zero (which never ends) is refused
// at once, by the texture, DDS and shader readers alike.
TEST(ImageDecode, TextureAndShaderReadersRefuseWhatIsNotAFile)
{
    const test::TempFolder temp;
    const std::filesystem::path& folder = temp.path;
    // A reader that waited on the named pipe would hang for ever: the test
    // process ends in 30 s instead (SIGALRM), a failure.
    ::alarm(30);
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zero");
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {{"pipe", "a named pipe"}, {"zero", "a device"}};
    for (const auto& c : cases) {
        const std::string path = (folder / c.name).string();
        Bytes bytes;
        std::string error;
        EXPECT_FALSE(readImageFile(path, bytes, error)) << c.name;
        EXPECT_EQ(error, std::string("the file is ") + c.kind + ", not a regular file");
        testing::internal::CaptureStdout();
        EXPECT_TRUE(loadDdsImage(path).empty()) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to load DDS image file from path[" + path + "]\n");
        testing::internal::CaptureStderr();
        EXPECT_EQ(readTextFile(path), "") << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Could not read shader file " + path + ": it is " + c.kind + ", not a regular file\n");
    }
    ::alarm(0);
}
