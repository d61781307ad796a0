#pragma once
// The one path policy for files a level names (its material library, its
// textures): a file may be read only when its resolved path (".." and
// symbolic links followed) lies inside the folder it was looked for in.
// Checking the text alone is not enough: a link inside assets/ may point
// anywhere.
#include <filesystem>

namespace velorun {

// The absolute path with ".." and symbolic links resolved as far as the path
// exists; empty when it cannot be resolved.
std::filesystem::path resolvedPath(const std::filesystem::path& path);

// True when path, resolved, lies strictly below resolvedRoot (which the
// caller has resolved once). False for an empty root or path.
bool liesInside(const std::filesystem::path& resolvedRoot, const std::filesystem::path& path);

} // namespace velorun
