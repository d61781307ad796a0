#pragma once
// How large a file of each kind may be, in one place. Every file the game and
// its tools read goes through readRegularFile (RegularFile.h) with one of
// these: a path may name a named pipe, a device that never ends or a
// gigabyte of zeros, and none of those may stall a program or fill its
// memory. Each bound sits well above any real file of its kind.
#include <cstddef>

namespace velorun {

// The player's settings file: a handful of keys.
inline constexpr std::size_t SETTINGS_FILE_MAX_BYTES = 64 * 1024;

// The list of shipped courses: a name and a file name each.
inline constexpr std::size_t COURSE_LIST_MAX_BYTES = 64 * 1024;

// A run file: the longest run one may hold (10,000,000 frames of version 1,
// 13 bytes each, with its header, outcome and checksum). RunFile.cpp checks
// that its format gives the same figure.
inline constexpr std::size_t RUN_FILE_MAX_BYTES = 130'000'060;

// A level's model file, and each material library it names. The largest
// level made to measure the game (a hundred copies of the course) has a
// 71 MB model.
inline constexpr std::size_t LEVEL_FILE_MAX_BYTES = std::size_t(256) << 20;

// All of a level's files together: the model, each material library as
// often as the model names it (the model reader reads it again each time),
// and each texture file once. A level is refused as soon as what it has
// read goes over.
inline constexpr std::size_t LEVEL_FILES_MAX_BYTES = std::size_t(384) << 20;

// A texture file (PNG, JPEG, TGA, BMP or DDS): an uncompressed RGBA image of
// 8192x8192 pixels, the largest the game decodes, and room for its headers.
inline constexpr std::size_t TEXTURE_FILE_MAX_BYTES = std::size_t(4) * 8192 * 8192 + (std::size_t(1) << 20);

// A GLSL source file; the game's are a few kilobytes.
inline constexpr std::size_t SHADER_FILE_MAX_BYTES = std::size_t(1) << 20;

// The HUD font (a TrueType file; the game's is under 200 KB, the largest
// fonts with every CJK glyph about 20 MB).
inline constexpr std::size_t FONT_FILE_MAX_BYTES = std::size_t(32) << 20;

} // namespace velorun
