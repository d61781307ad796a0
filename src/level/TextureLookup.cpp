/*
 * Turns the texture name written in a level file into an embedded texture index or the path of a
 * file under an assets folder. The embedded search and the file search are separate entry points,
 * and a caller tries one before the other. The file search normalises the name, puts each folder
 * in front of it, checks the text of the result, asks the finder, then checks where the found file
 * really lies. No state is kept between calls.
 */
#include "level/TextureLookup.h"

#include "level/TreePath.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace velorun {

namespace {

constexpr const char* TEXTURE_FOLDERS[] = {"assets/textures/", "assets/models/", "assets/models/textures/"};
constexpr const char* ASSET_FOLDER_NAME = "assets";

// The text after the last slash, or after the last backslash when there is
// no slash.
std::string fileNameOf(const std::string& path)
{
    std::size_t separator = path.rfind('/');
    if (separator == std::string::npos)
        separator = path.rfind('\\');
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool isAbsolute(const std::string& path)
{
    const bool rooted = !path.empty() && (path[0] == '/' || path[0] == '\\');
    // isalpha is undefined for negative values, so a byte above 127 must be cast first.
    const bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    return rooted || drive;
}

} // namespace

std::string portableLevelPath(const std::string& path)
{
    std::string result = path;
    // Backslashes go first, so that the loop below also strips a leading ".\"; it repeats for
    // names such as "././a".
    std::replace(result.begin(), result.end(), '\\', '/');
    while (result.starts_with("./"))
        result.erase(0, 2);
    return result;
}

int findEmbeddedTexture(const aiScene& scene, const std::string& path)
{
    // A lone "*" or a name like "*3x" is not a number and is compared as a file name below.
    const bool numbered = path.size() > 1 && path[0] == '*'
                          && std::all_of(path.begin() + 1, path.end(), [](unsigned char c) { return std::isdigit(c); });
    if (numbered) {
        unsigned index = 0;
        const auto [end, error] = std::from_chars(path.data() + 1, path.data() + path.size(), index);
        // A number too large for unsigned fails here and gives -1, as does an index past the last
        // texture; neither falls back to names.
        const bool valid = error == std::errc() && end == path.data() + path.size() && index < scene.mNumTextures;
        return valid ? static_cast<int>(index) : -1;
    }
    const std::string wanted = fileNameOf(path);
    for (unsigned i = 0; i < scene.mNumTextures; ++i) {
        if (fileNameOf(scene.mTextures[i]->mFilename.C_Str()) == wanted)
            return static_cast<int>(i);
    }
    return -1;
}

bool isAbsoluteLevelPath(const std::string& path)
{
    return isAbsolute(path);
}

bool staysInsideAssets(const std::string& relativePath)
{
    if (isAbsolute(relativePath))
        return false;
    int depth = 0; // folders below the one holding "assets"
    bool first = true;
    std::size_t start = 0;
    while (start <= relativePath.size()) {
        // Without a further separator the end is the path's size, so start moves past it and the
        // loop ends after this part.
        const std::size_t end = std::min(relativePath.find_first_of("/\\", start), relativePath.size());
        const std::string part = relativePath.substr(start, end - start);
        start = end + 1;
        if (first) {
            if (part != ASSET_FOLDER_NAME)
                return false;
            first = false;
            depth = 1;
        } else if (part == "..") {
            // Checked at every step: "assets/a/../b" runs through depths 1, 2, 1, 2 and stays,
            // while "assets/../assets/x" reaches 0 and is refused although it comes back.
            if (--depth < 1)
                return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
    }
    return true;
}

std::string findLevelTextureFile(const std::string& written, const AssetFinder& findAsset)
{
    const std::string path = portableLevelPath(written);
    if (isAbsolute(path))
        return {};
    for (const char* folder : TEXTURE_FOLDERS) {
        const std::string candidate = folder + path;
        // Only this folder is ruled out: "../../x" climbs out from "assets/textures/" but stays
        // inside from "assets/models/textures/".
        if (!staysInsideAssets(candidate))
            continue;
        const std::string found = findAsset(candidate);
        // The finder puts the candidate behind the folder it searched from:
        // the assets/ folder is that folder's, and the file, links followed,
        // must lie in it.
        const bool endsWithCandidate = found.size() > candidate.size()
            && found.compare(found.size() - candidate.size(), candidate.size(), candidate) == 0;
        if (!endsWithCandidate)
            continue;
        // For "/game/assets/textures/a.png" this leaves "/game/", so the file must lie in
        // "/game/assets".
        const std::string searchedFrom = found.substr(0, found.size() - candidate.size());
        if (liesInside(resolvedPath(searchedFrom + ASSET_FOLDER_NAME), found))
            return found;
    }
    return {};
}

} // namespace velorun
