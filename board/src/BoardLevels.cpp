#include "BoardLevels.h"

#include "BoardTime.h"

#include "framework/AssetPath.h"
#include "level/CourseList.h"
#include "run/LevelChecksum.h"

#include <filesystem>
#include <system_error>

namespace velorun::board {

namespace fs = std::filesystem;

std::string storedModel(const std::string& storeFolder, const LevelRecord& level)
{
    return (fs::path(storeFolder) / "levels" / level.checksum / level.model).string();
}

std::optional<LevelRecord> addLevel(BoardStore& store, const std::string& storeFolder, const std::string& modelPath,
                                    const std::string& name, std::string& problem)
{
    const std::optional<uint64_t> checksum = levelChecksum(modelPath, problem);
    if (!checksum) {
        problem = modelPath + ": " + problem;
        return std::nullopt;
    }
    const std::string text = checksumText(*checksum);
    if (std::optional<LevelRecord> known = store.levelByChecksum(text))
        return known;
    const fs::path source(modelPath);
    const fs::path folder = fs::path(storeFolder) / "levels" / text;
    std::error_code error;
    fs::create_directories(folder, error);
    // The libraries a model names sit beside it; copying every one there
    // keeps those it names, and the checksum below proves it.
    const auto copy = [&](const fs::path& from) {
        fs::copy_file(from, folder / from.filename(), fs::copy_options::overwrite_existing, error);
        return !error;
    };
    bool copied = !error && copy(source);
    for (const fs::directory_entry& entry : fs::directory_iterator(source.parent_path().empty() ? "." : source.parent_path(), error))
        if (copied && entry.is_regular_file() && entry.path().extension() == ".mtl")
            copied = copy(entry.path());
    if (!copied || error) {
        problem = modelPath + ": cannot copy the level into the board's store: " + error.message();
        return std::nullopt;
    }
    const std::string stored = (folder / source.filename()).string();
    const std::optional<uint64_t> copyChecksum = levelChecksum(stored, problem);
    if (copyChecksum != checksum) {
        problem = modelPath + ": the copy in the board's store does not have the level's checksum";
        return std::nullopt;
    }
    LevelRecord level;
    level.checksum = text;
    level.name = name.empty() ? source.stem().string() : name;
    level.courseOrder = store.nextCourseOrder();
    level.physics = GAME_PHYSICS_VERSION;
    level.model = source.filename().string();
    store.addLevel(level);
    return store.levelByChecksum(text);
}

void addShippedCourses(BoardStore& store, const std::string& storeFolder, std::vector<std::string>& problems)
{
    const std::string list = findAssetPath(COURSE_LIST_FILE);
    if (list.empty()) {
        problems.push_back(std::string("the game's course list ") + COURSE_LIST_FILE + " is not found");
        return;
    }
    for (const Course& course : readCourseList(list, problems)) {
        std::string problem;
        if (!addLevel(store, storeFolder, course.path, course.name, problem))
            problems.push_back(problem);
    }
}

} // namespace velorun::board
