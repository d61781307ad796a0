#pragma once
// Reads a block-compressed DDS file (DXT1/3/5, also written as BC1/2/3 in a
// DX10 header, linear or sRGB) for an upload with glCompressedTexImage2D: the
// top level, and the smaller mip levels the header announces as far as the
// file really holds them. Never ends the process: every failure gives the
// empty image, most with one line on standard output. The file decides
// nothing about how much is read or allocated beyond what it really holds.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velorun {

// One level's place in DdsImage::data.
struct DdsLevel {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};

struct DdsImage {
    std::unique_ptr<std::uint8_t[]> data; // the levels' blocks one after another, or none
    std::uint32_t width = 0; // top level, pixels
    std::uint32_t height = 0;
    std::uint32_t size = 0; // bytes of the top level's blocks, which come first in data
    std::uint32_t format = 0; // GL_COMPRESSED_RGBA_S3TC_DXT{1,3,5}_EXT
    // The top level, then each smaller level the file holds whole, halving
    // down at most to 1x1. A file that announces no levels has the top alone.
    std::vector<DdsLevel> levels;

    bool empty() const { return data == nullptr; }
};

// GL internal formats, spelled out so this file needs no GL header.
constexpr std::uint32_t DDS_GL_DXT1 = 0x83F1;
constexpr std::uint32_t DDS_GL_DXT3 = 0x83F2;
constexpr std::uint32_t DDS_GL_DXT5 = 0x83F3;

// The file is opened as given; the caller has resolved the path. Read with
// readRegularFile: a file that is not a regular file, or is larger than
// TEXTURE_FILE_MAX_BYTES, is not loaded. The bytes are decoded with the
// entry below.
DdsImage loadDdsImage(const std::string& path);

// The same reading on bytes already in memory; name stands for the file in
// the lines written on failure.
DdsImage decodeDdsImage(std::span<const std::uint8_t> bytes, const std::string& name);

// True for the DDS route: the path ends in ".dds", lower case.
bool hasDdsSuffix(const std::string& path);

} // namespace velorun
