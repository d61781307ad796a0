#pragma once
// The image decoder's few entry points, under our own names. The decoder is
// compiled static in StbImage.cpp: a shared library the game links (Assimp's
// Draco, for one) carries a decoder of its own under the same stbi_ names, with
// every format and no size limit, and which of the two a call reached depended
// on the link order of each program.
namespace velorun::stb {

// The header's size and component count; false when no format we take reads it.
bool info(const unsigned char* bytes, int size, int& width, int& height, int& channels);
// Decoded texels (free with release), or null.
unsigned char* load(const unsigned char* bytes, int size, int& width, int& height, int& channels, int wanted);
void release(void* pixels);
// Why the last call on this thread failed.
const char* failureReason();

} // namespace velorun::stb
