#include "AssetPath.h"

#include "ExecutablePath.h"
#include "Fatal.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace velorun {

namespace {

// "Can be opened for reading" as an input stream would; a folder of that
// name does not count.
bool isReadableFile(const fs::path& path)
{
    std::error_code error;
    if (fs::is_directory(path, error))
        return false;
    std::ifstream stream(path);
    return stream.is_open();
}

} // namespace

std::vector<std::string> findAssetCandidates(const std::string& startDirectory, const std::string& relativePath)
{
    std::vector<std::string> candidates;
    const auto consider = [&](const fs::path& joined) {
        if (!isReadableFile(joined))
            return;
        std::string candidate = joined.string();
        if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
            candidates.push_back(std::move(candidate));
    };

    fs::path directory = startDirectory;
    for (;;) {
        consider(directory / relativePath);
        if (isReadableFile(directory / "CMakeLists.txt"))
            return candidates; // a build tree: the project root is the last place
        fs::path parent = directory.parent_path();
        if (parent == directory || parent.empty())
            break;
        directory = std::move(parent);
    }
    // No project root on the way up: an installed game. Normalised, so that a
    // report names the folder a player can find, not "bin/../share".
    consider((fs::path(startDirectory) / INSTALLED_DATA_FOLDER / relativePath).lexically_normal());
    return candidates;
}

std::string ambiguousAssetMessage(const std::string& relativePath, const std::vector<std::string>& candidates)
{
    std::string message = "Ambiguous asset file path: '" + relativePath + "'"
        + "Found this path at multiple locations. Don't know which one shall be used. Candidates are:\n";
    for (const std::string& candidate : candidates)
        message += "  - " + candidate + "\n";
    message += "Remove all duplicates to fix this!";
    return message;
}

std::string findAssetPath(const std::string& relativePath)
{
    const std::optional<std::string> executable = executablePath();
    if (!executable)
        fatalExit(executablePathError());
    const std::vector<std::string> candidates
        = findAssetCandidates(fs::path(*executable).parent_path().string(), relativePath);
    if (candidates.empty())
        return {};
    if (candidates.size() > 1)
        fatalExit(ambiguousAssetMessage(relativePath, candidates));
    return candidates.front();
}

std::string findTextureFile(const std::string& relativePath)
{
    std::string path = findAssetPath(relativePath);
    if (path.empty())
        fatalExit("Could not find texture file: " + relativePath);
    return path;
}

} // namespace velorun
