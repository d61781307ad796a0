#pragma once
// The identity of a level for recorded runs: FNV-1a 64 over the bytes of the
// model file, then over each material library it names with "mtllib" (as
// the importer finds it: relative to the model's folder, inside the asset
// tree that holds the level). Textures are left out: they change how a
// level looks, not how it plays.
#include "framework/FileLimits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velorun {

class LevelFiles;

// Null with a one-line reason in error when the model file cannot be read,
// is not a regular file or is larger than LEVEL_FILE_MAX_BYTES, when a
// material library it names is not a regular file or is too large, and when
// the model and its libraries (each as often as named) come to more than
// LEVEL_FILES_MAX_BYTES together, as the importer counts them. A
// material library that is missing, or whose name leads out of the level's
// asset tree, is skipped (the importer will not open it either).
std::optional<uint64_t> levelChecksum(const std::string& modelPath, std::string& error);

// The same over a load's snapshot: the bytes the level's import reads (or
// has read) through it.
std::optional<uint64_t> levelChecksum(LevelFiles& files, std::string& error);

// A checksum as run files and messages show it: 16 lower-case hex digits.
std::string checksumText(uint64_t checksum);

// Whether a run recorded on the level of checksum `recorded` is one of the
// level at levelPath, whose files have checksum `level` now: empty when it
// is, else the one line the game and velorun-sim refuse it with, both
// checksums in it.
std::string checkRunLevel(uint64_t recorded, uint64_t level, const std::string& levelPath);

} // namespace velorun
