#pragma once
// The preprocessor symbols a level object asks of its material shader. Equal
// sets share one shader variant, so the set is ordered and free of duplicates.
#include <set>
#include <string>

namespace velorun {

using ShaderDefines = std::set<std::string>;

} // namespace velorun
