/*
 * Serves each file from a map keyed by resolved path, going to disk only on a key's first request.
 */
#include "level/LevelFiles.h"

#include "level/TreePath.h"

namespace velorun {

const FileRead& LevelFiles::read(const std::string& path, std::size_t maxBytes)
{
    const std::filesystem::path resolved = resolvedPath(path);
    const std::filesystem::path key = resolved.empty() ? std::filesystem::path(path) : resolved;
    auto found = files.find(key);
    if (found == files.end()) {
        ++reads;
        asked.push_back(path);
        // Map entries never move, so references returned earlier survive later insertions.
        found = files.emplace(key, readRegularFile(path, maxBytes)).first;
    }
    return found->second;
}

} // namespace velorun
