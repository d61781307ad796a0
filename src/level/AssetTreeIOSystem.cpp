#include "level/AssetTreeIOSystem.h"

#include "framework/FileLimits.h"
#include "framework/RegularFile.h"
#include "level/TextureLookup.h"
#include "level/TreePath.h"

#include <assimp/MemoryIOWrapper.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace velorun {

namespace {

constexpr const char* ASSET_FOLDER_NAME = "assets";

fs::path resolve(const fs::path& path)
{
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::path() : resolved;
}

bool readOnly(const char* mode)
{
    return mode != nullptr && std::strpbrk(mode, "wa+") == nullptr;
}

// A file saved with a UTF-8 byte-order mark is read from after it. The model
// reader reads the mark of an OBJ file as part of the first line's keyword
// and drops that line (the first object's name and its metadata, a GOAL
// flag with them); the scan before it reads through this too.
Assimp::IOStream* streamOver(const std::string& bytes)
{
    const std::string_view text = AssetTreeIOSystem::textOf(bytes);
    return new Assimp::MemoryIOStream(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

} // namespace

std::string_view AssetTreeIOSystem::textOf(std::string_view bytes)
{
    constexpr std::string_view MARK = "\xEF\xBB\xBF";
    return bytes.starts_with(MARK) ? bytes.substr(MARK.size()) : bytes;
}

AssetTreeIOSystem::AssetTreeIOSystem(const fs::path& root_, ReadBudget* budget_, const std::string& model_,
                                     LevelFiles* files_)
    : root(resolve(root_)), budget(budget_), model(model_.empty() ? fs::path() : resolve(model_)),
      ownFiles(files_ == nullptr ? std::make_unique<LevelFiles>(model_) : nullptr),
      files(files_ == nullptr ? ownFiles.get() : files_)
{
    // "assets/" resolves with an empty last component, which no file inside has.
    if (!root.empty() && root.filename().empty())
        root = root.parent_path();
}

AssetTreeIOSystem::AssetTreeIOSystem(const std::map<std::string, std::string>& memoryFiles_)
    : memoryFiles(&memoryFiles_)
{
}

// Assimp names a file next to the model as "./name" or "name"; both mean the
// map's entry.
const std::string* AssetTreeIOSystem::memoryFile(const char* file) const
{
    if (file == nullptr)
        return nullptr;
    const auto found = memoryFiles->find(fs::path(portableLevelPath(file)).lexically_normal().string());
    return found == memoryFiles->end() ? nullptr : &found->second;
}

fs::path AssetTreeIOSystem::rootFor(const std::string& levelPath)
{
    const fs::path level = resolve(levelPath);
    for (fs::path folder = level.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (folder.filename() == ASSET_FOLDER_NAME)
            return folder;
        if (folder == folder.parent_path())
            break;
    }
    return level.parent_path();
}

AssetFinder AssetTreeIOSystem::finderFor(const std::string& levelPath)
{
    const fs::path base = rootFor(levelPath).parent_path();
    // Found as the asset search finds the game's own: a named pipe there is
    // found, then refused by the texture's reader with a line saying so.
    return [base](const std::string& relativePath) {
        const fs::path candidate = base / relativePath;
        return canOpenForReading(candidate.string()) ? candidate.string() : std::string();
    };
}

bool AssetTreeIOSystem::allows(const std::string& file) const
{
    return liesInside(root, file);
}

bool AssetTreeIOSystem::Exists(const char* file) const
{
    if (memoryFiles != nullptr)
        return memoryFile(file) != nullptr;
    if (file == nullptr)
        return false;
    const std::string path = portableLevelPath(file);
    std::error_code error;
    return allows(path) && fs::exists(fs::status(path, error));
}

void AssetTreeIOSystem::refuse(const std::string& problem)
{
    if (refusal.empty())
        refusal = problem;
}

// The bytes of a file inside the fence, read on its first open; null when
// it cannot be used (and refused when it is there but not a file we read).
const std::string* AssetTreeIOSystem::fileBytes(const std::string& path)
{
    const fs::path key = resolve(path);
    const FileRead& read = files->read(path, LEVEL_FILE_MAX_BYTES);
    if (read.status != FileReadStatus::read) {
        if (read.status != FileReadStatus::cannotOpen)
            refuse(path + ": " + readProblem(read, LEVEL_FILE_MAX_BYTES));
        return nullptr;
    }
    const bool counted = counting && budget != nullptr && !(key == model && modelCounted);
    if (counted && !budget->charge(path, read.bytes.size())) {
        refuse(budget->problem());
        return nullptr;
    }
    modelCounted = modelCounted || key == model;
    return &read.bytes;
}

Assimp::IOStream* AssetTreeIOSystem::Open(const char* file, const char* mode)
{
    if (memoryFiles != nullptr) {
        const std::string* bytes = readOnly(mode) ? memoryFile(file) : nullptr;
        return bytes == nullptr ? nullptr : streamOver(*bytes);
    }
    if (file == nullptr || !readOnly(mode))
        return nullptr;
    const std::string path = portableLevelPath(file);
    // Once one file has been refused the import fails: nothing more is read.
    if (!allows(path) || !refusal.empty())
        return nullptr;
    const std::string* bytes = fileBytes(path);
    return bytes == nullptr ? nullptr : streamOver(*bytes);
}

} // namespace velorun
