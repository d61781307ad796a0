#pragma once
// The bytes of one load of a level: its model, its material libraries and
// its texture files, each read from disk once, on first use, and kept. The
// level's checksum, the drawn import and every later import of its bodies
// (restarts, replays, seeking in a watched run) read through one snapshot,
// so they all see the same version of every file: an editor saving while
// the game loads (a new file renamed over the old) cannot make the game
// play one version under the other's checksum, or find at a restart a
// level other than the one it draws.
//
// A file that could not be read stays unread (missing, refused) for the
// snapshot's life too. Each read is bounded by the size given for its kind
// (FileLimits.h), and what its readers read together by their own budgets
// (LEVEL_FILES_MAX_BYTES for an import, and for the checksum), each of
// which stops at the first file over it.
#include "framework/RegularFile.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velorun {

class LevelFiles {
public:
    // model: the level's model file, as the importer is given it.
    explicit LevelFiles(std::string model) : modelPath(std::move(model)) {}
    LevelFiles(const LevelFiles&) = delete;
    LevelFiles& operator=(const LevelFiles&) = delete;

    const std::string& model() const { return modelPath; }

    // The file as this snapshot first read it (readRegularFile within
    // maxBytes), by resolved path: a name reached through "./", ".." or a
    // link is the same file. Later reads of it return that first answer
    // whatever maxBytes they give.
    const FileRead& read(const std::string& path, std::size_t maxBytes);

    // Files read from disk so far (for tests: a second import reads none).
    std::size_t diskReads() const { return reads; }
    // Every file asked for, by the name first given, in the order first
    // asked: the model comes first once the checksum or an import has run.
    // What a tool must not write over.
    const std::vector<std::string>& pathsAsked() const { return asked; }

private:
    std::string modelPath;
    std::map<std::filesystem::path, FileRead> files;
    std::size_t reads = 0;
    std::vector<std::string> asked;
};

} // namespace velorun
