#pragma once
// The identity of a level for recorded runs: FNV-1a 64 over the bytes of the
// model file, then over each material library it names with "mtllib" that
// sits beside it. Textures are left out: they change how a level looks, not
// how it plays.
#include <cstdint>
#include <optional>
#include <string>

namespace velorun {

// Null with a one-line reason in error when the model file cannot be read.
// A material library that is missing, or whose name would leave the model's
// folder, is skipped (the importer will not open it either).
std::optional<uint64_t> levelChecksum(const std::string& modelPath, std::string& error);

} // namespace velorun
