/*
 * Builds per-user folder paths out of environment variables without touching the disk: nothing
 * here checks that a folder exists or creates it. Two general rules, one for each path style, try
 * a specific variable and then the home folder, and the wrappers below choose the variables and
 * fallbacks. Both rules compile on every system; only the wrappers depend on _WIN32.
 */
#include "XdgFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace velorun {

std::string xdgFolder(const char* variable, const std::string& homeFallback, const std::string& relative)
{
    const char* base = std::getenv(variable);
    // An empty value fails this test too, since its first character is the terminating zero.
    if (base != nullptr && base[0] == '/')
        return std::string(base) + "/" + relative;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/" + homeFallback + "/" + relative;
    return {};
}

bool isAbsoluteWindowsPath(const std::string& path)
{
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    // The cast matters because isalpha is undefined for negative char values. "C:" and "C:data"
    // are refused, being relative to the drive's current folder.
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) != 0 && path[1] == ':' &&
        separator(path[2]))
        return true;
    // Exactly two separators and then a name: "\\server" passes, "\\\server" does not.
    return path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
}

std::string windowsFolder(const char* variable, const std::string& profileFallback, const std::string& relative)
{
    std::string joined;
    const char* base = std::getenv(variable);
    const char* profile = std::getenv("USERPROFILE");
    if (base != nullptr && isAbsoluteWindowsPath(base))
        joined = std::string(base) + "\\" + relative;
    else if (profile != nullptr && isAbsoluteWindowsPath(profile))
        joined = std::string(profile) + "\\" + profileFallback + "\\" + relative;
    else
        return {};
    // Runs over the joined path, so slashes from the variable change as well: "C:/Users/a" with
    // "x/y" gives "C:\Users\a\x\y".
    std::replace(joined.begin(), joined.end(), '/', '\\');
    return joined;
}

#ifdef _WIN32
std::string configFolder(const std::string& relative)
{
    return windowsFolder("APPDATA", "AppData/Roaming", relative);
}

std::string dataFolder(const std::string& relative)
{
    return windowsFolder("LOCALAPPDATA", "AppData/Local", relative);
}

std::string cacheFolder(const std::string& relative)
{
    // Shares its base with dataFolder, so the extra level keeps the two trees apart.
    return windowsFolder("LOCALAPPDATA", "AppData/Local", "cache/" + relative);
}

const char* dataFolderVariables()
{
    return "neither LOCALAPPDATA nor USERPROFILE is set";
}
#else
std::string configFolder(const std::string& relative)
{
    return xdgFolder("XDG_CONFIG_HOME", ".config", relative);
}

std::string dataFolder(const std::string& relative)
{
    return xdgFolder("XDG_DATA_HOME", ".local/share", relative);
}

std::string cacheFolder(const std::string& relative)
{
    return xdgFolder("XDG_CACHE_HOME", ".cache", relative);
}

const char* dataFolderVariables()
{
    return "neither XDG_DATA_HOME nor HOME is set";
}
#endif

} // namespace velorun
