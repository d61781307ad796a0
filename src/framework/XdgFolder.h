#pragma once
// Where a player's files go: by the XDG base-directory rule on Linux, in the
// folders a Windows program keeps them in on Windows.
#include <string>

namespace velorun {

// $variable/relative when the variable holds an absolute path (a relative one
// is invalid and ignored), else $HOME/homeFallback/relative; "" when neither
// gives an absolute path.
std::string xdgFolder(const char* variable, const std::string& homeFallback, const std::string& relative);

// The same rule with Windows' variables: %variable%\relative when it holds an
// absolute path (a drive's "C:\..." or a share's "\\server\..."), else
// %USERPROFILE%\profileFallback\relative; "" when neither does. The relative
// parts are written with '/' and come out with '\'.
std::string windowsFolder(const char* variable, const std::string& profileFallback, const std::string& relative);
bool isAbsoluteWindowsPath(const std::string& path);

// The settings file's folder rule (XDG_CONFIG_HOME or %APPDATA%) and the
// player data's (XDG_DATA_HOME or %LOCALAPPDATA%) on this system, with
// relative appended; and the variables they come from, for messages.
std::string configFolder(const std::string& relative);
std::string dataFolder(const std::string& relative);
// Files fetched that can be fetched again: XDG_CACHE_HOME (~/.cache), or
// %LOCALAPPDATA%\cache on Windows.
std::string cacheFolder(const std::string& relative);
const char* dataFolderVariables();

} // namespace velorun

namespace velorun {

// What joins a folder and a name in the paths the game makes and shows.
#ifdef _WIN32
inline constexpr char FOLDER_SEPARATOR = '\\';
#else
inline constexpr char FOLDER_SEPARATOR = '/';
#endif

} // namespace velorun
