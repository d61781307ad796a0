#pragma once
// Where the running executable lives, read from the operating system. One
// implementation file per platform.
#include <optional>
#include <string>

namespace velorun {

// Full path of the running executable, or nothing when the system will not say.
std::optional<std::string> executablePath();

// The message reported when executablePath() fails, naming this platform.
const char* executablePathError();

} // namespace velorun
