/*
 * Reads the player's JSON settings and merges them with the command line. readSettingsFile fetches
 * the text with a size limit and passes it to parseSettings, which looks up each key in one table
 * of checks; applySettings then fills in the window options the command line left open. Problems
 * with the file or its values are collected as warnings beside usable settings, so the caller gets
 * a full set of values even from a broken file. A fault in the file as a whole leaves all
 * defaults, while a bad value costs only its own key.
 */
#include "app/Settings.h"

#include "framework/BoundedJson.h"
#include "framework/FileLimits.h"
#include "framework/XdgFolder.h"
#include "framework/RegularFile.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

namespace velorun {

namespace {

// A value quoted in a warning is cut here: the line stays one short line
// whatever the file holds.
constexpr std::size_t MAX_QUOTED_CHARS = 40;

// JSON text of a value, control characters escaped, cut to a readable length.
std::string asJson(const nlohmann::json& value)
{
    // An indent of -1 keeps the text on one line. The replace handler puts a substitute character
    // for invalid UTF-8, where the default handler would throw while a warning is being built.
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The limit counts bytes of the JSON text, quotes and escapes included; a text of 41 bytes
    // becomes its first 40 and three dots.
    if (text.size() > MAX_QUOTED_CHARS)
        text = text.substr(0, MAX_QUOTED_CHARS) + "...";
    return text;
}

// A stream drops trailing zeros: 0.25 gives "0.25", where std::to_string would give "0.250000".
std::string numberText(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string prefix(const std::string& path)
{
    return "velorun: settings file " + path + ": ";
}

std::string wholeFileWarning(const std::string& path, const std::string& problem)
{
    return prefix(path) + problem + "; using the default settings";
}

// A size in pixels: a whole number of at least 1, however it is written
// (800 and 800.0 are the same number in JSON).
bool takePixels(const nlohmann::json& value, int& pixels)
{
    // A quoted "800" or a boolean is refused here, not converted.
    if (!value.is_number())
        return false;
    // The range is checked on the JSON value before it is narrowed to int, so 3000000000 is
    // refused rather than wrapped to some other size.
    if (value.is_number_integer()) {
        if (value < 1 || value > INT_MAX)
            return false;
        pixels = value.get<int>();
        return true;
    }
    const double number = value.get<double>();
    // The range test comes before the cast below, which would be undefined for a number that does
    // not fit an int. 800.0 equals its floor and passes; 800.5 has the floor 800 and is refused.
    if (!(number >= 1.0 && number <= INT_MAX) || number != std::floor(number))
        return false;
    pixels = static_cast<int>(number);
    return true;
}

// One key: checks the value and stores it, or says what is wrong with it and
// what the default is.
struct Key {
    const char* name;
    const char* expected; // what a good value is, for the warning
    // A refusal must leave the settings untouched: the caller does not restore anything, and its
    // warning says that the default is in use.
    std::function<bool(const nlohmann::json&, Settings&)> take; // false when the value is refused
    // Called with a default Settings, so a warning follows a changed default by itself, except for
    // the entries that return a fixed text.
    std::function<std::string(const Settings&)> defaultText;
};

const std::vector<Key>& keys()
{
    // Built on the first call and shared afterwards. Entries are found by name, so their order
    // does not matter, but a name must appear once: the lookup keeps the last match. A new setting
    // needs an entry here, or its key is reported as unknown.
    static const std::vector<Key> table = {
        {SETTING_MOUSE_SENSITIVITY, "a number above 0 and at most 1 (radians per pixel)",
         [](const nlohmann::json& value, Settings& settings) {
             if (!value.is_number())
                 return false;
             const double number = value.get<double>();
             // Zero is refused, since it would stop the mouse from turning the view; the upper
             // limit itself is accepted.
             if (!(number > 0.0 && number <= MAX_MOUSE_SENSITIVITY))
                 return false;
             settings.mouseSensitivity = number;
             return true;
         },
         [](const Settings& settings) { return numberText(settings.mouseSensitivity); }},
        {SETTING_INVERT_VERTICAL_LOOK, "true or false",
         [](const nlohmann::json& value, Settings& settings) {
             if (!value.is_boolean())
                 return false;
             settings.invertVerticalLook = value.get<bool>();
             return true;
         },
         [](const Settings& settings) { return settings.invertVerticalLook ? "true" : "false"; }},
        {SETTING_FIELD_OF_VIEW, "a number of degrees from 10 to 170",
         [](const nlohmann::json& value, Settings& settings) {
             if (!value.is_number())
                 return false;
             const double degrees = value.get<double>();
             // Both ends are accepted. The range in the warning text above is written out by hand,
             // so changing these constants means changing that text as well.
             if (!(degrees >= MIN_FIELD_OF_VIEW && degrees <= MAX_FIELD_OF_VIEW))
                 return false;
             settings.fieldOfView = degrees;
             return true;
         },
         [](const Settings& settings) { return numberText(settings.fieldOfView); }},
        {SETTING_WIDTH, "a whole number of pixels, at least 1",
         [](const nlohmann::json& value, Settings& settings) { return takePixels(value, settings.width); },
         [](const Settings& settings) { return std::to_string(settings.width); }},
        {SETTING_HEIGHT, "a whole number of pixels, at least 1",
         [](const nlohmann::json& value, Settings& settings) { return takePixels(value, settings.height); },
         [](const Settings& settings) { return std::to_string(settings.height); }},
        {SETTING_FULLSCREEN, "true or false",
         [](const nlohmann::json& value, Settings& settings) {
             if (!value.is_boolean())
                 return false;
             settings.fullscreen = value.get<bool>();
             return true;
         },
         [](const Settings& settings) { return settings.fullscreen ? "true" : "false"; }},
        {SETTING_RENDER_SCALE, "a number from 0.25 to 1 (of the window's size)",
         [](const nlohmann::json& value, Settings& settings) {
             if (!value.is_number())
                 return false;
             const double scale = value.get<double>();
             if (!(scale >= MIN_RENDER_SCALE && scale <= MAX_RENDER_SCALE))
                 return false;
             settings.renderScale = scale;
             return true;
         },
         [](const Settings& settings) { return numberText(settings.renderScale); }},
        {SETTING_VOLUME, "a number from 0 to 1",
         [](const nlohmann::json& value, Settings& settings) {
             if (!value.is_number())
                 return false;
             const double gain = value.get<double>();
             if (!(gain >= 0.0 && gain <= 1.0))
                 return false;
             settings.volume = gain;
             return true;
         },
         [](const Settings& settings) { return numberText(settings.volume); }},
        {SETTING_MUTE, "true or false",
         [](const nlohmann::json& value, Settings& settings) {
             if (!value.is_boolean())
                 return false;
             settings.mute = value.get<bool>();
             return true;
         },
         [](const Settings& settings) { return settings.mute ? "true" : "false"; }},
        {SETTING_SHOW_KEYS, "true or false",
         [](const nlohmann::json& value, Settings& settings) {
             if (!value.is_boolean())
                 return false;
             settings.showKeys = value.get<bool>();
             // The default text below is fixed because the default depends on whether a run is
             // being watched, which a Settings alone does not tell.
             return true;
         },
         [](const Settings&) { return "false (true while watching a run)"; }},
        {SETTING_SHOW_FPS, "true or false",
         [](const nlohmann::json& value, Settings& settings) {
             if (!value.is_boolean())
                 return false;
             settings.showFps = value.get<bool>();
             return true;
         },
         [](const Settings& settings) { return settings.showFps ? "true" : "false"; }},
        {SETTING_BOARD_CA_FILE, "the path of a CA certificate file (PEM)",
         [](const nlohmann::json& value, Settings& settings) {
             // Only the type and emptiness are checked; whether the path leads to a usable
             // certificate is not tested at this point.
             if (!value.is_string() || value.get<std::string>().empty())
                 return false;
             settings.boardCaFile = value.get<std::string>();
             return true;
         },
         [](const Settings&) { return "none (the system's certificates)"; }},
        {SETTING_BOARD_ALLOW_HTTP, "true or false",
         [](const nlohmann::json& value, Settings& settings) {
             if (!value.is_boolean())
                 return false;
             settings.boardAllowHttp = value.get<bool>();
             return true;
         },
         [](const Settings& settings) { return settings.boardAllowHttp ? "true" : "false"; }},
        {SETTING_SPLITS_AGAINST_RECORD, "true or false",
         [](const nlohmann::json& value, Settings& settings) {
             if (!value.is_boolean())
                 return false;
             settings.splitsAgainstRecord = value.get<bool>();
             return true;
         },
         [](const Settings& settings) { return settings.splitsAgainstRecord ? "true" : "false"; }},
    };
    return table;
}

} // namespace

std::string defaultSettingsPath()
{
    return configFolder("velorun/settings.json");
}

// The path serves only to name the file in warnings; nothing is opened here, so any text can be
// parsed, whatever its source.
SettingsRead parseSettings(const std::string& path, const std::string& text)
{
    SettingsRead read;
    nlohmann::json document;
    try {
        // Syntax errors arrive as exceptions of the JSON library and end as one warning. Nothing
        // has been stored by then, so the returned settings are still the defaults.
        document = parseBoundedJson(text, "settings");
    } catch (const nlohmann::json::exception& error) {
        read.warnings.push_back(wholeFileWarning(path, std::string("not JSON: ") + error.what()));
        return read;
    }
    // Valid JSON such as [1, 2] or 5 also parses, but has no named keys to look up.
    if (!document.is_object()) {
        read.warnings.push_back(wholeFileWarning(path, "not a JSON object ({...})"));
        return read;
    }

    // A separate untouched copy: read.settings changes as the loop goes on, so it could not be
    // relied on to give the defaults for a warning.
    const Settings defaults;
    // The library's standard object type is sorted by key, so warnings come in the order of the
    // names, not in that of the file.
    for (const auto& [name, value] : document.items()) {
        const Key* key = nullptr;
        for (const Key& known : keys())
            if (name == known.name)
                key = &known;
        if (key == nullptr) {
            // An unknown key is not an error: the remaining keys are still applied.
            read.warnings.push_back(prefix(path) + "unknown key " + asJson(nlohmann::json(name)) + ", ignored");
            continue;
        }
        // For a volume of 2, take returns false, the volume keeps its default, and the warning
        // quotes the 2 beside the accepted range.
        if (!key->take(value, read.settings)) {
            read.warnings.push_back(prefix(path) + asJson(nlohmann::json(name)) + " must be " + key->expected + ", not "
                                    + asJson(value) + "; using the default " + key->defaultText(defaults));
        }
    }
    return read;
}

SettingsRead readSettingsFile(const std::string& path)
{
    SettingsRead read;
    // No path means no file to read, which gives the defaults without a warning.
    if (path.empty())
        return read;
    // Nothing there at all (a dangling link counts as something) is the
    // usual case: a player who never wrote a settings file.
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link passes this test and goes on to
    // the read below. The error_code overload reports failure without throwing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return read;

    const FileRead file = readRegularFile(path, SETTINGS_FILE_MAX_BYTES);
    // Apart from a successful read, the listed cases each add one warning and fall through to the
    // return below with default settings.
    switch (file.status) {
    case FileReadStatus::read:
        return parseSettings(path, file.bytes);
    case FileReadStatus::cannotOpen:
        read.warnings.push_back(wholeFileWarning(path, "cannot be opened"));
        break;
    case FileReadStatus::notAFile:
        read.warnings.push_back(wholeFileWarning(path, "is " + file.kind + ", not a file"));
        break;
    case FileReadStatus::tooLarge:
        read.warnings.push_back(
            wholeFileWarning(path, "is larger than " + std::to_string(SETTINGS_FILE_MAX_BYTES) + " bytes"));
        break;
    case FileReadStatus::cannotRead:
        read.warnings.push_back(wholeFileWarning(path, "cannot be read"));
        break;
    }
    return read;
}

// The command line wins over the settings file. With a width of 800 given there and 1280 by 720 in
// the file, the result is 800 by 720. Just the size and fullscreen are merged here; the other
// settings are not part of the result.
Options applySettings(const Settings& settings, const CommandLine& commandLine)
{
    Options options = commandLine.options;
    const bool widthGiven = commandLine.given.contains("width");
    const bool heightGiven = commandLine.given.contains("height");
    if (!widthGiven)
        options.width = settings.width;
    if (!heightGiven)
        options.height = settings.height;
    // A width or height on the command line keeps the file from forcing fullscreen. The value is
    // only ever raised to true, so fullscreen already set in the command line's options stays on
    // when the file says false.
    if (settings.fullscreen && !widthGiven && !heightGiven)
        options.fullscreen = true;
    return options;
}

} // namespace velorun
