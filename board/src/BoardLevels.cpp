/*
 * Keeps a folder of files per level under the store, named by the level's checksum, and a matching
 * record in the database. addLevel reads a level, copies its files into that folder, checks the
 * copy and then registers it with the bytes of each file; addShippedCourses does this for the
 * game's course list. storedLevel goes the other way and rebuilds the folder from the database's
 * bytes on a machine without it. Both directions end by computing the checksum of what is on disk,
 * so a level is handed on after a copy only when the files match the name of their folder.
 */
#include "BoardLevels.h"

#include "framework/AssetPath.h"
#include "level/CourseList.h"
#include "framework/AtomicFile.h"
#include "framework/FileLimits.h"
#include "level/LevelFiles.h"
#include "run/LevelChecksum.h"
#include "run/PhysicsVersion.h"

#include <filesystem>
#include <system_error>

namespace velorun::board {

namespace fs = std::filesystem;

std::string storedModel(const std::string& storeFolder, const LevelRecord& level)
{
    // Builds the path without looking at the disk. The model is a bare file name, as addLevel sets
    // it, so the path stays directly inside the checksum's folder.
    return (fs::path(storeFolder) / "levels" / level.checksum / level.model).string();
}

std::string storedLevel(BoardStore& store, const std::string& storeFolder, const LevelRecord& level, std::string& problem)
{
    const std::string model = storedModel(storeFolder, level);
    std::error_code error;
    if (fs::is_regular_file(model, error))
        return model;
    // Registered from another machine: its files come from the database.
    const fs::path folder = fs::path(storeFolder) / "levels" / level.checksum;
    for (const LevelFile& file : store.levelFiles(level.id)) {
        // Normalising first brings any climb to the front, so checking the first component is
        // enough: "a/../../b" becomes "../b" and is refused, while "a/../b" becomes "b" and is
        // written.
        const fs::path relative = fs::path(file.path).lexically_normal();
        if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") {
            problem = "the level's file " + file.path + " would leave its folder";
            return {};
        }
        // This call also resets the error that the look for the model may have left behind, so the
        // next line sees the result of creating the folder alone.
        fs::create_directories((folder / relative).parent_path(), error);
        const std::string written = error ? error.message() : replaceRegularFile((folder / relative).string(), std::string(file.bytes.begin(), file.bytes.end()), "the level's copy");
        if (!written.empty()) {
            problem = "cannot write the level into this machine's store: " + written;
            return {};
        }
    }
    const std::optional<uint64_t> checksum = levelChecksum(model, problem);
    if (!checksum || checksumText(*checksum) != level.checksum) {
        problem = "the level's files in the database do not have its checksum";
        return {};
    }
    return model;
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
    // The checksum decides whether a level is known, not its path or name: the same files under a
    // new name return the old record unchanged, and nothing is copied.
    if (std::optional<LevelRecord> known = store.levelByChecksum(text))
        return known;
    const fs::path source(modelPath);
    const fs::path modelFolder = source.parent_path().lexically_normal();
    const fs::path folder = fs::path(storeFolder) / "levels" / text;
    // The stored level is fenced to its own folder, so a library the model
    // reaches above its folder cannot come along: the checksum below says so.
    std::string copyProblem;
    std::vector<LevelFile> stored;
    for (const std::string& path : files.pathsAsked()) {
        const FileRead& read = files.read(path, LEVEL_FILE_MAX_BYTES);
        if (read.status != FileReadStatus::read)
            continue; // a library the importer does not find either
        // Paths are kept relative to the model's folder, so the copy has the same layout. With the
        // model in levels/alps, levels/alps/tex/a.mtl becomes tex/a.mtl, while levels/rock.mtl
        // becomes ../rock.mtl and is skipped.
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
        // The generic form has forward slashes on each platform, so a path stored by one machine
        // can be read on another.
        stored.push_back(LevelFile{relative.generic_string(), std::vector<uint8_t>(read.bytes.begin(), read.bytes.end())});
    }
    const std::string storedModel = (folder / source.filename()).string();
    const std::optional<uint64_t> copyChecksum = levelChecksum(storedModel, problem);
    // A copy whose checksum cannot be computed gives an empty optional, which differs from the
    // original's value and so fails here too.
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
    // Registered last, so a failed read, copy or check leaves no record. The record is then read
    // back because its id, which levelFiles needs, is not set here.
    store.addLevel(level, stored);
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
        // A fresh text for each course: one that fails adds its line and the loop goes on to the
        // next.
        std::string problem;
        if (!addLevel(store, storeFolder, course.path, course.name, problem))
            problems.push_back(problem);
    }
}

} // namespace velorun::board
