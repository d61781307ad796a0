#include "ExecutablePath.h"

#include <windows.h>

namespace velorun {

std::optional<std::string> executablePath()
{
    char buffer[1337];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // Exactly the buffer's size means the path did not fit.
    if (length == 0 || length == sizeof buffer)
        return std::nullopt;
    return std::string(buffer, length);
}

const char* executablePathError()
{
    return "Error retrieving executable path on Windows!";
}

} // namespace velorun
