#pragma once
// The preprocessor symbols that select a material shader variant. A set, so
// the order and repetition in which a level lists them do not matter; strings
// compare byte by byte (shorter first on a tie), and sets compare
// lexicographically, which puts the empty set first in the registry.
#include <set>
#include <string>

namespace velorun {

using ShaderDefines = std::set<std::string>;

} // namespace velorun
