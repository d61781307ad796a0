#include "BoardLevels.h"

#include "BoardTime.h"

#include "framework/AssetPath.h"
#include "level/CourseList.h"
#include "framework/AtomicFile.h"
#include "framework/FileLimits.h"
#include "level/LevelFiles.h"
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
    // One read of the level's files: the bytes checksummed are the bytes
    // stored, whatever an editor saves meanwhile.
    LevelFiles files(modelPath);
    const std::optional<uint64_t> checksum = levelChecksum(files, problem);
    if (!checksum) {
        problem = modelPath + ": " + problem;
        return std::nullopt;
    }
    const std::string text = checksumText(*checksum);
    if (std::optional<LevelRecord> known = store.levelByChecksum(text))
        return known;
    const fs::path source(modelPath);
    const fs::path modelFolder = source.parent_path().lexically_normal();
    const fs::path folder = fs::path(storeFolder) / "levels" / text;
    // The stored level is fenced to its own folder, so a library the model
    // reaches above its folder cannot come along: the checksum below says so.
    std::string copyProblem;
    for (const std::string& path : files.pathsAsked()) {
        const FileRead& read = files.read(path, LEVEL_FILE_MAX_BYTES);
        if (read.status != FileReadStatus::read)
            continue; // a library the importer does not find either
        const fs::path relative = fs::path(path).lexically_normal().lexically_relative(modelFolder);
        if (relative.empty() || *relative.begin() == "..")
            continue;
        std::error_code error;
        fs::create_directories((folder / relative).parent_path(), error);
        if (!error)
            copyProblem = replaceRegularFile((folder / relative).string(), read.bytes, "the level's copy");
        if (error || !copyProblem.empty()) {
            problem = modelPath + ": cannot copy the level into the board's store: " +
                      (error ? error.message() : copyProblem);
            return std::nullopt;
        }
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
