#pragma once
// The identity of a level for recorded runs: FNV-1a 64 over the bytes of the
// model file, then over each material library it names with "mtllib" that
// sits beside it. Textures are left out: they change how a level looks, not
// how it plays.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velorun {

// The largest model file or material library read; a level is a few
// megabytes at most, and a larger file is a mistake (or a device that never
// ends), not a level.
constexpr std::size_t LEVEL_FILE_MAX_BYTES = 256u << 20;

// Null with a one-line reason in error when the model file cannot be read,
// is not a regular file or is larger than LEVEL_FILE_MAX_BYTES, and when a
// material library it names is not a regular file or is too large. A
// material library that is missing, or whose name would leave the model's
// folder, is skipped (the importer will not open it either).
std::optional<uint64_t> levelChecksum(const std::string& modelPath, std::string& error);

// A checksum as run files and messages show it: 16 lower-case hex digits.
std::string checksumText(uint64_t checksum);

} // namespace velorun
