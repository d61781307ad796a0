#pragma once
// Where the game keeps finished runs and the personal best of each level:
// $XDG_DATA_HOME/velorun/runs/ (~/.local/share/velorun/runs/ when unset).
// A run is kept as "<level checksum>-<date>-<time>.vrun"; the best of a
// level as "<level checksum>.best.vrun", a copy of its best run. Every file is
// written to a temporary file beside it, flushed to disk, then renamed into
// place, so a crash or power cut leaves either the old file or the new one,
// never half of one; a kept run never replaces another.
#include "run/RunFile.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace velorun {

// The runs folder from the environment; empty when neither an absolute
// XDG_DATA_HOME nor HOME is set.
std::string defaultRunsFolder();

// Writes bytes to path through a temporary file and a rename (replacing
// path when it exists); false with a one-line reason.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

class RunStore {
public:
    explicit RunStore(std::string folder) : folder(std::move(folder)) {}

    const std::string& getFolder() const { return folder; }

    // Keeps a finished run under a new name from its level and the local
    // time; the path it was written to, or false with a one-line reason.
    bool keep(const RunFile& run, std::time_t when, std::string& path, std::string& error) const;

    // The level's best run, when one is kept and reads back as a finished
    // run of that level; a damaged one is reported in error and ignored.
    std::optional<RunFile> best(uint64_t levelChecksum, std::string& error) const;

    // Makes run the level's best when it is faster than the kept one (or
    // none is kept). improved says whether it did; false only when writing
    // failed, and then the old best is untouched.
    bool offerBest(const RunFile& run, bool& improved, std::string& error) const;

    std::string bestPath(uint64_t levelChecksum) const;

private:
    // The kept best as it is on disk, whatever step it was timed with.
    std::optional<RunFile> readBest(uint64_t levelChecksum, std::string& error) const;

    std::string folder;
};

} // namespace velorun
