/*
 * Finds the game's files by walking up from a start folder, normally the executable's own.
 * assetSearchFolders decides which folders count, and both the lookup and the error messages use
 * it, so a message names the places really searched. findAssetPath accepts exactly one match: none
 * gives an empty path, several end the game.
 */
#include "AssetPath.h"

#include "ExecutablePath.h"
#include "Fatal.h"
#include "PrintableText.h"
#include "RegularFile.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace velorun {

namespace {

constexpr const char* PROJECT_ROOT_MARKER = "CMakeLists.txt";
constexpr const char* ASSET_FOLDER = "assets";

// "Can be opened for reading", without waiting on a named pipe; a folder of
// that name does not count.
bool isReadableFile(const fs::path& path)
{
    return canOpenForReading(path.string());
}

} // namespace

// From /p/build/bin with the marker in /p, the folders are /p/build/bin, /p/build and /p, and
// projectRoot is /p. Without a marker the walk goes up to the root, the installed data folder is
// added last, and projectRoot stays empty. Callers tell the two cases apart by that.
AssetSearch assetSearchFolders(const std::string& startDirectory)
{
    AssetSearch search;
    fs::path directory = startDirectory;
    for (;;) {
        search.folders.push_back(directory.string());
        if (isReadableFile(directory / PROJECT_ROOT_MARKER)) {
            search.projectRoot = directory.string(); // a build tree: the project root is the last place
            return search;
        }
        fs::path parent = directory.parent_path();
        // The root is its own parent, and a relative path such as "bin" has an empty one; either
        // would keep the loop from ending.
        if (parent == directory || parent.empty())
            break;
        directory = std::move(parent);
    }
    // No project root on the way up: an installed game. Normalised, so that a
    // report names the folder a player can find, not "bin/../share".
    search.folders.push_back((fs::path(startDirectory) / INSTALLED_DATA_FOLDER).lexically_normal().string());
    return search;
}

// Returns every match in search order, nearest folder first, rather than stopping at one, so that
// the caller can see duplicates. relativePath must be relative: joining an absolute path would
// discard the folder.
std::vector<std::string> findAssetCandidates(const std::string& startDirectory, const std::string& relativePath)
{
    std::vector<std::string> candidates;
    const AssetSearch search = assetSearchFolders(startDirectory);
    for (std::size_t i = 0; i < search.folders.size(); ++i) {
        fs::path joined = fs::path(search.folders[i]) / relativePath;
        // The installed copy is named as a player finds it, like its folder.
        if (search.projectRoot.empty() && i + 1 == search.folders.size())
            joined = joined.lexically_normal();
        std::string candidate = joined.string();
        // The installed folder can be one the walk already passed, and the same file would then
        // look ambiguous. The comparison is by text, which is why the installed path is normalised
        // first.
        if (isReadableFile(joined) && std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
            candidates.push_back(std::move(candidate));
    }
    return candidates;
}

std::string missingAssetMessage(const std::string& startDirectory, const std::string& relativePath)
{
    const AssetSearch search = assetSearchFolders(startDirectory);
    std::string message = "Could not find the game's files: " + relativePath + " is below none of the folders searched (";
    std::string notFolders;
    for (std::size_t i = 0; i < search.folders.size(); ++i) {
        message += (i == 0 ? "" : ", ") + search.folders[i];
        // "assets" there, but a file or a broken link: a damaged install.
        const fs::path assets = fs::path(search.folders[i]) / ASSET_FOLDER;
        std::error_code error;
        // symlink_status looks at the link itself, so a broken link still exists here, while
        // is_directory follows it. A link to a real folder is therefore not reported.
        if (fs::exists(fs::symlink_status(assets, error)) && !fs::is_directory(assets, error))
            notFolders += "; " + assets.string() + " is not a folder";
    }
    message += ")" + notFolders;
    if (!search.projectRoot.empty())
        message += "; the search stopped at " + search.projectRoot + ", which holds a " + PROJECT_ROOT_MARKER
            + ": a folder with one is taken for a project's root, and nothing above it or beside the game's own"
              " folder is searched";
    return message;
}

// Returns the message for the first file that is missing, or empty when each has at least one
// match. Duplicates pass here; findAssetPath is what stops on them.
std::string missingGameFiles(const std::vector<std::string>& relativePaths)
{
    const std::optional<std::string> executable = executablePath();
    if (!executable)
        fatalExit(executablePathError());
    const std::string folder = fs::path(*executable).parent_path().string();
    for (const std::string& relativePath : relativePaths) {
        if (findAssetCandidates(folder, relativePath).empty())
            return missingAssetMessage(folder, relativePath);
    }
    return {};
}

std::string ambiguousAssetMessage(const std::string& relativePath, const std::vector<std::string>& candidates)
{
    std::string message = "Ambiguous asset file path: '" + printableText(relativePath) + "'"
        + "Found this path at multiple locations. Don't know which one shall be used. Candidates are:\n";
    for (const std::string& candidate : candidates)
        message += "  - " + printableText(candidate) + "\n";
    message += "Remove all duplicates to fix this!";
    return message;
}

// Leaves a missing file to the caller, as an empty path, but treats two matches as fatal, since
// picking one could silently load the wrong copy.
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

// For files the game cannot do without: the empty result of findAssetPath ends the game here, so
// callers get a path that was found.
std::string findTextureFile(const std::string& relativePath)
{
    std::string path = findAssetPath(relativePath);
    if (path.empty())
        fatalExit("Could not find texture file: " + printableText(relativePath));
    return path;
}

} // namespace velorun
