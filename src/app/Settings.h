#pragma once
// The player's settings: a small JSON file read once at start-up, never
// written by the game. Every key is optional, and a missing file means every
// default, which is exactly how the game plays without one. A bad value, or a
// key the game does not know, costs one warning line and that key's default;
// a file that cannot be used at all (not a regular file, too big, not a JSON
// object) costs one warning line and all defaults. The game always goes on.
//
//     const SettingsRead read = readSettingsFile(defaultSettingsPath());
//     for (const std::string& line : read.warnings) std::cerr << line << '\n';
//     const Options options = applySettings(read.settings, commandLine);
#include "app/CommandLine.h"
#include "app/MouseLook.h"
#include "scene/FPCamera.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velorun {

// The keys, as written in the file.
inline constexpr const char* SETTING_MOUSE_SENSITIVITY = "mouseSensitivity";
inline constexpr const char* SETTING_INVERT_VERTICAL_LOOK = "invertVerticalLook";
inline constexpr const char* SETTING_FIELD_OF_VIEW = "fieldOfView";
inline constexpr const char* SETTING_WIDTH = "width";
inline constexpr const char* SETTING_HEIGHT = "height";
inline constexpr const char* SETTING_FULLSCREEN = "fullscreen";
inline constexpr const char* SETTING_RENDER_SCALE = "renderScale";
inline constexpr const char* SETTING_VOLUME = "volume";
inline constexpr const char* SETTING_MUTE = "mute";
inline constexpr const char* SETTING_SHOW_KEYS = "showKeys";
inline constexpr const char* SETTING_SHOW_FPS = "showFps";
inline constexpr const char* SETTING_BOARD_CA_FILE = "boardCaFile";
inline constexpr const char* SETTING_BOARD_ALLOW_HTTP = "boardAllowHttp";
inline constexpr const char* SETTING_SPLITS_AGAINST_RECORD = "splitsAgainstRecord";

// Accepted ranges, inclusive. Beyond these the view is unusable (a radian
// per pixel turns the view round with six pixels of mouse) or the projection
// degenerates.
inline constexpr double MAX_MOUSE_SENSITIVITY = 1.0; // radians per pixel; must also be above 0
inline constexpr double MIN_FIELD_OF_VIEW = 10.0; // degrees
inline constexpr double MAX_FIELD_OF_VIEW = 170.0; // degrees
// Of the window's size, each way, that the scene is drawn at; below a quarter
// the picture is mush.
inline constexpr double MIN_RENDER_SCALE = 0.25;
inline constexpr double MAX_RENDER_SCALE = 1.0;

struct Settings {
    double mouseSensitivity = MOUSE_RADIANS_PER_PIXEL; // radians of turn per pixel of mouse movement
    bool invertVerticalLook = false; // moving the mouse up looks down
    double fieldOfView = DEFAULT_FIELD_OF_VIEW; // vertical, degrees, before zooming
    int width = Options{}.width; // pixels, windowed mode
    int height = Options{}.height; // pixels, windowed mode
    bool fullscreen = false;
    double renderScale = MAX_RENDER_SCALE; // the scene's size against the window's
    double volume = 0.8; // the gain of every sound, 0 (silent) to 1
    bool mute = false; // no sound at all, whatever the volume
    // The HUD's keys display (K switches it): none given, on only while a
    // run is watched.
    std::optional<bool> showKeys = std::nullopt;
    bool showFps = false; // the HUD's frame-rate counter (F6 switches it)
    // A leaderboard's certificates checked against this CA file (a private
    // board's) instead of the system's store.
    std::string boardCaFile = {};
    // Plain http to a board on another machine (a LAN's): tokens and runs
    // then cross the network unencrypted.
    bool boardAllowHttp = false;
    // Checkpoint splits against the board's record run instead of the
    // personal best (once the record's ghost is ready).
    bool splitsAgainstRecord = false;
};

struct SettingsRead {
    Settings settings;
    std::vector<std::string> warnings; // one line each, without a line end
};

// $XDG_CONFIG_HOME/velorun/settings.json, or ~/.config/velorun/settings.json
// when XDG_CONFIG_HOME is unset or not absolute; empty when HOME is not
// absolute either (there is then no settings file). On Windows
// %APPDATA%\velorun\settings.json by the same rule (USERPROFILE for HOME).
std::string defaultSettingsPath();

// Reads the file at path; a path that names nothing gives the defaults
// without a warning. The warnings name the file.
SettingsRead readSettingsFile(const std::string& path);

// The file's text, already read; path only names the file in warnings.
SettingsRead parseSettings(const std::string& path, const std::string& text);

// The options the game starts with: the command line's where it gave one, the
// settings' otherwise. A width or height on the command line asks for a
// window, so it also overrides the settings' fullscreen; --fullscreen always
// means full screen.
Options applySettings(const Settings& settings, const CommandLine& commandLine);

} // namespace velorun
