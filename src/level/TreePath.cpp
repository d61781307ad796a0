/*
 * Resolves paths on disk and compares them part by part with a resolved root to decide whether a
 * file lies below it.
 */
#include "level/TreePath.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace velorun {

fs::path resolvedPath(const fs::path& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error)
        return {};
    fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? fs::path() : resolved;
}

bool liesInside(const fs::path& resolvedRoot, const fs::path& path)
{
    if (resolvedRoot.empty() || path.empty())
        return false;
    const fs::path resolved = resolvedPath(path);
    // Inside means every component of the root starts the resolved path, and
    // something follows.
    const auto [rootEnd, fileEnd]
        = std::mismatch(resolvedRoot.begin(), resolvedRoot.end(), resolved.begin(), resolved.end());
    // Comparing whole components keeps "/game/assets2/x" out of "/game/assets", which a plain text
    // prefix would let in; the root itself fails the second test.
    return rootEnd == resolvedRoot.end() && fileEnd != resolved.end();
}

} // namespace velorun
