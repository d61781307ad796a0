#include "XdgFolder.h"

#include <cstdlib>

namespace velorun {

std::string xdgFolder(const char* variable, const std::string& homeFallback, const std::string& relative)
{
    const char* base = std::getenv(variable);
    if (base != nullptr && base[0] == '/')
        return std::string(base) + "/" + relative;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/" + homeFallback + "/" + relative;
    return {};
}

} // namespace velorun
