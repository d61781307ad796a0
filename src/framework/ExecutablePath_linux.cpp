#include "ExecutablePath.h"

#include <climits>
#include <unistd.h>

namespace velorun {

std::optional<std::string> executablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // A result that fills the buffer may have been cut short.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return std::nullopt;
    return std::string(buffer, static_cast<size_t>(length));
}

const char* executablePathError()
{
    return "Error retrieving executable path on Linux!";
}

} // namespace velorun
