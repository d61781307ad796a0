/*
 * Asks the dynamic loader for the path into a fixed buffer; a nonzero result, meaning it did not
 * fit, becomes nullopt.
 */
#include "ExecutablePath.h"

#include <cstdint>
#include <mach-o/dyld.h>

namespace velorun {

std::optional<std::string> executablePath()
{
    char buffer[4096];
    uint32_t size = sizeof buffer;
    if (_NSGetExecutablePath(buffer, &size) != 0)
        return std::nullopt;
    return std::string(buffer);
}

const char* executablePathError()
{
    return "Error retrieving executable path on macOS!";
}

} // namespace velorun
