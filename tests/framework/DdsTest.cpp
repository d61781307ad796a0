#include "framework/Dds.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace velorun;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t FLAG_FOURCC = 0x4;
constexpr std::uint32_t FLAG_RGB = 0x40;
constexpr std::uint32_t FLAG_ALPHA_PIXELS = 0x1;

struct DdsLayout {
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    const char* fourCC = "DXT1"; // nullptr: uncompressed RGBA8
    std::uint32_t dxgi = 0; // used with fourCC "DX10"
    std::int64_t linearSize = -1; // -1: the true top-level size
    std::size_t dataBytes = 0; // bytes after the header(s)
};

void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = std::uint8_t(value >> (8 * i));
}

// Header fields as a DDS writer lays them out; texel bytes count 0, 1, 2, ...
// so a test can tell where the read started.
std::vector<std::uint8_t> ddsBytes(const DdsLayout& layout, std::uint32_t trueSize)
{
    const bool dx10 = layout.fourCC && std::strcmp(layout.fourCC, "DX10") == 0;
    std::vector<std::uint8_t> bytes(128 + (dx10 ? 20 : 0), 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    put32(bytes, 4, 124);
    put32(bytes, 4 + 8, layout.height);
    put32(bytes, 4 + 12, layout.width);
    put32(bytes, 4 + 16, layout.linearSize < 0 ? trueSize : std::uint32_t(layout.linearSize));
    put32(bytes, 4 + 72, 32);
    if (layout.fourCC) {
        put32(bytes, 4 + 76, FLAG_FOURCC);
        std::memcpy(bytes.data() + 4 + 80, layout.fourCC, 4);
    } else {
        put32(bytes, 4 + 76, FLAG_RGB | FLAG_ALPHA_PIXELS);
        put32(bytes, 4 + 84, 32);
        put32(bytes, 4 + 88, 0x00FF0000);
        put32(bytes, 4 + 92, 0x0000FF00);
        put32(bytes, 4 + 96, 0x000000FF);
        put32(bytes, 4 + 100, 0xFF000000);
    }
    if (dx10) {
        put32(bytes, 128, layout.dxgi);
        put32(bytes, 132, 3); // 2D texture
        put32(bytes, 140, 1); // array size
    }
    for (std::size_t i = 0; i < layout.dataBytes; ++i)
        bytes.push_back(std::uint8_t(i));
    return bytes;
}

class DdsFiles : public ::testing::Test {
protected:
    std::string write(const std::vector<std::uint8_t>& bytes, const std::string& name = "t.dds")
    {
        const fs::path path = directory / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
        return path.string();
    }

    // Loads and returns what went to standard output.
    std::string load(const std::string& path, DdsImage& image)
    {
        ::testing::internal::CaptureStdout();
        image = loadDdsImage(path);
        return ::testing::internal::GetCapturedStdout();
    }

    test::TempFolder temp;
    const fs::path& directory = temp.path;
};

void expectEmpty(const DdsImage& image)
{
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.height, 0u);
    EXPECT_EQ(image.size, 0u);
    EXPECT_EQ(image.format, 0u);
}

} // namespace

TEST_F(DdsFiles, CompressedFormatsGiveTopLevelSizeAndGlFormat)
{
    struct Case {
        DdsLayout layout;
        std::uint32_t size;
        std::uint32_t format;
        std::uint8_t firstByte; // where the read started: header bytes are not texels
    };
    const Case cases[] = {
        {{256, 128, "DXT1"}, 16384, DDS_GL_DXT1, 0},
        {{1, 1, "DXT5"}, 16, DDS_GL_DXT5, 0},
        {{5, 3, "DXT3"}, 32, DDS_GL_DXT3, 0},
        {{8, 8, "DX10", 71}, 32, DDS_GL_DXT1, 0}, // BC1 UNORM
        {{8, 8, "DX10", 72}, 32, DDS_GL_DXT1, 0}, // BC1 sRGB: linear format
        {{8, 4, "DX10", 75}, 32, DDS_GL_DXT3, 0}, // BC2 sRGB
        {{4, 4, "DX10", 77}, 16, DDS_GL_DXT5, 0}, // BC3 UNORM
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout.fourCC) + " " + std::to_string(c.layout.width) + "x"
                     + std::to_string(c.layout.height) + " dxgi " + std::to_string(c.layout.dxgi));
        DdsLayout layout = c.layout;
        layout.dataBytes = c.size + 64; // mip levels after the top one
        DdsImage image;
        EXPECT_EQ(load(write(ddsBytes(layout, c.size)), image), "");
        ASSERT_NE(image.data, nullptr);
        EXPECT_EQ(image.width, layout.width);
        EXPECT_EQ(image.height, layout.height);
        EXPECT_EQ(image.size, c.size);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.data[0], c.firstByte);
        EXPECT_EQ(image.data[c.size - 1], std::uint8_t(c.size - 1));
    }
}

TEST_F(DdsFiles, OtherFormatsAreUnsupported)
{
    const DdsLayout layouts[] = {
        {4, 4, nullptr, 0, -1, 64}, // RGBA8
        {4, 4, "DX10", 28, -1, 64}, // R8G8B8A8 in a DX10 header
        {4, 4, "ATI2", 0, -1, 64},
        {4, 4, "DXT2", 0, -1, 64},
    };
    for (const DdsLayout& layout : layouts) {
        const std::string path = write(ddsBytes(layout, 64));
        DdsImage image;
        EXPECT_EQ(load(path, image), "Unable to load DDS image file [" + path + "] due to an unsupported format.\n");
        expectEmpty(image);
    }
}

TEST_F(DdsFiles, UnreadableFilesReportThePath)
{
    DdsLayout dxt1;
    dxt1.dataBytes = 8;
    std::vector<std::uint8_t> badMagic = ddsBytes(dxt1, 8);
    badMagic[3] = 'X';
    std::vector<std::uint8_t> dx10HeaderCut = ddsBytes({4, 4, "DX10", 71}, 8);
    dx10HeaderCut.resize(140);
    std::vector<std::uint8_t> headerCut = ddsBytes(dxt1, 8);
    headerCut.resize(60);

    const std::string paths[] = {
        (directory / "missing.dds").string(),
        write(badMagic, "magic.dds"),
        write(headerCut, "header.dds"),
        write(dx10HeaderCut, "dx10.dds"),
        write(ddsBytes({4, 4, "DXT1", 0, -1, 7}, 8), "texels.dds"), // one byte short of the top level
        write(ddsBytes({0, 4, "DXT1", 0, -1, 8}, 8), "zero.dds"),
    };
    for (const std::string& path : paths) {
        DdsImage image;
        EXPECT_EQ(load(path, image), "Unable to load DDS image file from path[" + path + "]\n");
        expectEmpty(image);
    }
}

// The header's linear-size field is what some writers leave 0 and what a
// hostile file can set to anything. The block must always hold exactly the
// top level, which is what the upload reads (this test runs under ASan too).
TEST_F(DdsFiles, LinearSizeFieldNeverSizesTheRead)
{
    for (const std::int64_t field : {std::int64_t(0), std::int64_t(8), std::int64_t(0xFFFFFFFF)}) {
        SCOPED_TRACE(field);
        DdsImage image;
        load(write(ddsBytes({64, 64, "DXT5", 0, field, 4096}, 4096)), image);
        ASSERT_NE(image.data, nullptr);
        EXPECT_EQ(image.size, 4096u);
        EXPECT_EQ(image.data[4095], std::uint8_t(4095));
    }
}

// Dimensions that promise gigabytes from a small file are a truncated file,
// not an allocation.
TEST_F(DdsFiles, HugeDimensionsInASmallFileAllocateNothing)
{
    const std::string path = write(ddsBytes({0xFFFFFFFF, 0xFFFFFFFF, "DXT5", 0, 16, 16}, 16));
    DdsImage image;
    EXPECT_EQ(load(path, image), "Unable to load DDS image file from path[" + path + "]\n");
    expectEmpty(image);
}
