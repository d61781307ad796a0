#pragma once
// Image decoding from memory, the one way the game turns PNG, JPEG, TGA and
// BMP bytes into texels. Level files are shared between players, so the bytes
// are untrusted: the declared size is checked against the dimension limit
// before anything is allocated, and a file that cannot be decoded completely
// is refused rather than handed on half-filled.
#include "framework/FileLimits.h"
#include "framework/RegularFile.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace velorun {

// Larger images count as undecodable: a level file must not be able to make us
// allocate gigabytes from a few bytes of header.
constexpr int TEXTURE_MAX_DIMENSION = 8192; // pixels, per side

// Nothing bigger than an uncompressed RGBA image at the dimension limit can be
// a texture we accept: TEXTURE_FILE_MAX_BYTES leaves room for that.
static_assert(TEXTURE_FILE_MAX_BYTES >= std::size_t(4) * TEXTURE_MAX_DIMENSION * TEXTURE_MAX_DIMENSION);

struct DecodedImage { int width = 0; int height = 0; std::vector<unsigned char> rgba; };

// Decodes a PNG, JPEG, TGA or BMP held in memory into 8-bit RGBA, within the dimension limit;
// false with a one-line reason in error.
bool decodeImage(std::span<const unsigned char> bytes, DecodedImage& image, std::string& error);

// The same, also giving the file's own component count (1 grey, 2 grey and
// alpha, 3 RGB, 4 RGBA) in channels.
bool decodeImage(std::span<const unsigned char> bytes, DecodedImage& image, int& channels, std::string& error);

// The size an image's header declares, after the same checks as decodeImage
// but without decoding: what a caller weighs before it commits memory.
bool readImageSize(std::span<const unsigned char> bytes, int& width, int& height, std::string& error);

// Reads a whole texture file (an image or DDS) into bytes with
// readRegularFile, refusing what is not a regular file and files over
// TEXTURE_FILE_MAX_BYTES; false with a one-line reason in error.
bool readImageFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error);

// The same for a texture file already read (within TEXTURE_FILE_MAX_BYTES).
bool imageFileBytes(const FileRead& file, std::vector<unsigned char>& bytes, std::string& error);

// Whether the texture loader takes an image of this many components (1, 3
// or 4); why not in one line, else "".
std::string channelsProblem(int channels);

} // namespace velorun
