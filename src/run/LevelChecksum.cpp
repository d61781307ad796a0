#include "run/LevelChecksum.h"

#include "run/Fnv1a.h"
#include "framework/ReadBudget.h"
#include "framework/RegularFile.h"
#include "level/AssetTreeIOSystem.h"
#include "level/LevelFiles.h"
#include "level/TextureLookup.h"
#include "level/TreePath.h"

#include <cinttypes>
#include <cstdio>

#include <algorithm>
#include <filesystem>
#include <string_view>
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

// Whitespace as the classic locale's streams skip it.
constexpr std::string_view SPACE = " \t\n\v\f\r";

// The next word of line at or after pos (empty at the end), leaving pos after it.
std::string_view nextWord(std::string_view line, std::size_t& pos)
{
    const std::size_t start = line.find_first_not_of(SPACE, pos);
    if (start == std::string_view::npos) {
        pos = line.size();
        return {};
    }
    const std::size_t end = std::min(line.find_first_of(SPACE, start), line.size());
    pos = end;
    return line.substr(start, end - start);
}

// The names after "mtllib" keywords, in file order, in the text the model
// reader reads (a byte-order mark would hide a first-line "mtllib" that the
// reader sees). Words are split in place: a big level has millions of
// lines, and a stream per line cost a second.
std::vector<std::string> materialLibraries(std::string_view bytes)
{
    const std::string_view model = AssetTreeIOSystem::textOf(bytes);
    std::vector<std::string> names;
    std::size_t lineStart = 0;
    while (lineStart < model.size()) {
        const std::size_t lineEnd = std::min(model.find('\n', lineStart), model.size());
        const std::string_view line = model.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        std::size_t pos = 0;
        if (nextWord(line, pos) != "mtllib")
            continue;
        for (std::string_view word = nextWord(line, pos); !word.empty(); word = nextWord(line, pos))
            names.emplace_back(word);
    }
    return names;
}

} // namespace

std::optional<uint64_t> levelChecksum(const std::string& modelPath, std::string& error)
{
    LevelFiles files(modelPath);
    return levelChecksum(files, error);
}

std::optional<uint64_t> levelChecksum(LevelFiles& files, std::string& error)
{
    const std::string& modelPath = files.model();
    const FileRead& model = files.read(modelPath, LEVEL_FILE_MAX_BYTES);
    if (model.status == FileReadStatus::cannotOpen) {
        error = "cannot read the level file";
        return std::nullopt;
    }
    if (model.status != FileReadStatus::read) {
        error = "cannot read the level file: " + readProblem(model);
        return std::nullopt;
    }
    uint64_t hash = fnv1a64(model.bytes.data(), model.bytes.size());
    // The importer's budget: the model, and each library as often as it is named.
    ReadBudget budget(LEVEL_FILES_MAX_BYTES, "the level's files");
    budget.charge(modelPath, model.bytes.size());
    const std::filesystem::path folder = std::filesystem::path(modelPath).parent_path();
    // A level is shared between players: its text must not steer what is
    // read, so the importer's fence holds here too.
    const std::filesystem::path root = AssetTreeIOSystem::rootFor(modelPath);
    for (const std::string& name : materialLibraries(model.bytes)) {
        const std::string path = portableLevelPath((folder / name).string());
        if (!liesInside(root, path))
            continue;
        const FileRead& library = files.read(path, LEVEL_FILE_MAX_BYTES);
        if (library.status == FileReadStatus::cannotOpen)
            continue;
        if (library.status != FileReadStatus::read) {
            error = "cannot read its material library " + name + ": " + readProblem(library);
            return std::nullopt;
        }
        // "...: it takes the level's files to N bytes, over their budget ..."
        if (!budget.charge("it", library.bytes.size())) {
            error = "cannot read its material library " + name + ": " + budget.problem();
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

std::string checkRunLevel(uint64_t recorded, uint64_t level, const std::string& levelPath)
{
    if (recorded == level)
        return {};
    return "recorded on another level (its level checksum is " + checksumText(recorded) + ", " + levelPath + " has " +
           checksumText(level) + ")";
}

} // namespace velorun
