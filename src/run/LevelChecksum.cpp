#include "run/LevelChecksum.h"

#include "run/Fnv1a.h"
#include "run/RegularFile.h"

#include <cinttypes>
#include <cstdio>

#include <filesystem>
#include <sstream>
#include <vector>

namespace velorun {

namespace {

// What is wrong with a file that was opened but not read, for "<what>: <problem>".
std::string readProblem(const FileRead& file)
{
    if (file.status == FileReadStatus::notAFile)
        return "it is " + file.kind + ", not a regular file";
    if (file.status == FileReadStatus::tooLarge)
        return "it is larger than the " + std::to_string(LEVEL_FILE_MAX_BYTES >> 20) + " MiB a level file may have";
    return "it cannot be read";
}

// The names after "mtllib" keywords, in file order. Only plain file names
// count: a level is shared between players, and its text must not steer
// what this tool reads.
std::vector<std::string> materialLibraries(const std::string& model)
{
    std::vector<std::string> names;
    std::istringstream lines(model);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword != "mtllib")
            continue;
        std::string name;
        while (words >> name) {
            const std::filesystem::path path(name);
            if (path.has_parent_path() || path.is_absolute() || name == "." || name == "..")
                continue;
            names.push_back(name);
        }
    }
    return names;
}

} // namespace

std::optional<uint64_t> levelChecksum(const std::string& modelPath, std::string& error)
{
    const FileRead model = readRegularFile(modelPath, LEVEL_FILE_MAX_BYTES);
    if (model.status == FileReadStatus::cannotOpen) {
        error = "cannot read the level file";
        return std::nullopt;
    }
    if (model.status != FileReadStatus::read) {
        error = "cannot read the level file: " + readProblem(model);
        return std::nullopt;
    }
    uint64_t hash = fnv1a64(model.bytes.data(), model.bytes.size());
    const std::filesystem::path folder = std::filesystem::path(modelPath).parent_path();
    for (const std::string& name : materialLibraries(model.bytes)) {
        const FileRead library = readRegularFile((folder / name).string(), LEVEL_FILE_MAX_BYTES);
        if (library.status == FileReadStatus::cannotOpen)
            continue;
        if (library.status != FileReadStatus::read) {
            error = "cannot read its material library " + name + ": " + readProblem(library);
            return std::nullopt;
        }
        hash = fnv1a64(library.bytes.data(), library.bytes.size(), hash);
    }
    return hash;
}

std::string checksumText(uint64_t checksum)
{
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIx64, checksum);
    return text;
}

} // namespace velorun
