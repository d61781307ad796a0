#pragma once
// Where a player's files go on Linux, by the XDG base-directory rule.
#include <string>

namespace velorun {

// $variable/relative when the variable holds an absolute path (a relative one
// is invalid and ignored), else $HOME/homeFallback/relative; "" when neither
// gives an absolute path.
std::string xdgFolder(const char* variable, const std::string& homeFallback, const std::string& relative);

} // namespace velorun
