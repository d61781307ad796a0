/*
 * Checks how settings get from a JSON file into the game's options, one stage at a time. Text
 * alone is parsed first, with the exact values and warning lines expected for good, bad and
 * unusable input. Then real files in a temporary folder are read, the default path is worked out
 * from the environment, and the settings are merged with a command line. Throughout, bad input
 * costs a warning and a default, not a failure. The path test changes the process's environment
 * and puts it back before it ends.
 */
#include "app/Settings.h"
#include "framework/FileLimits.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace velorun;

namespace {

// Only a label: the parser gets the text directly, and the name is there to be repeated in the
// warnings.
const std::string FILE_NAME = "/home/p/.config/velorun/settings.json";
// Built from FILE_NAME, so it has to stay below it: globals in one source file are initialised in
// the order they are written.
const std::string PREFIX = "velorun: settings file " + FILE_NAME + ": ";

// Starts from the defaults and applies one change, so a case names only the fields that differ and
// follows along when a default changes. The lambdas passed in must capture nothing, or they would
// not convert to a plain function pointer.
Settings changed(void (*change)(Settings&))
{
    Settings settings;
    change(settings);
    return settings;
}

// One text and what must come of it. The name becomes part of the test's name, so it has to be
// unique and made of letters and digits. The text is a std::string because one case holds a NUL
// byte, at which a C string would end.
struct SettingsCase {
    const char* name;
    std::string text;
    Settings expected;
    std::vector<std::string> warnings;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// SettingsCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseSettings : public testing::TestWithParam<SettingsCase> {};

} // namespace

// Fields are compared one by one so that a failure names the wrong one. A field added to Settings
// goes unchecked until it gets a line here.
TEST_P(ParseSettings, GivesTheseSettingsAndWarnings)
{
    const SettingsCase& c = GetParam();
    const SettingsRead read = parseSettings(FILE_NAME, c.text);
    // Exact comparison works for the fractions too: the number in the text and the literal in the
    // case round to the same double.
    EXPECT_EQ(read.settings.mouseSensitivity, c.expected.mouseSensitivity);
    EXPECT_EQ(read.settings.invertVerticalLook, c.expected.invertVerticalLook);
    EXPECT_EQ(read.settings.fieldOfView, c.expected.fieldOfView);
    EXPECT_EQ(read.settings.width, c.expected.width);
    EXPECT_EQ(read.settings.height, c.expected.height);
    EXPECT_EQ(read.settings.fullscreen, c.expected.fullscreen);
    EXPECT_EQ(read.settings.renderScale, c.expected.renderScale);
    EXPECT_EQ(read.settings.volume, c.expected.volume);
    EXPECT_EQ(read.settings.mute, c.expected.mute);
    EXPECT_EQ(read.settings.showKeys, c.expected.showKeys);
    EXPECT_EQ(read.settings.showFps, c.expected.showFps);
    // The whole list is compared, so order and number count, and an empty list means no warning at
    // all. Unknown keys are expected in sorted order, not file order: "a\nb" comes before
    // "mouseSensitivty" although the text has it second.
    EXPECT_EQ(read.warnings, c.warnings);
}

// Some expected texts rest on counting. The long value is cut after 40 characters, its opening
// quote and 39 of the 100 x's. The object before the NUL is 13 bytes long, which puts the NUL at
// byte 14. Forty brackets inside the object go past the limit of 32 levels. 99999999999 is more
// than a 32-bit int holds. The parse error quotes the JSON library's own wording, so a new version
// of that library may change it.
INSTANTIATE_TEST_SUITE_P(
    Settings, ParseSettings,
    testing::Values(
        SettingsCase{"EmptyObjectIsTheDefaults", "{}", Settings{}, {}},
        SettingsCase{"EveryKey",
                     R"({"mouseSensitivity":0.0025,"invertVerticalLook":true,"fieldOfView":100,)"
                     R"("width":1920,"height":1080,"fullscreen":true})",
                     Settings{0.0025, true, 100.0, 1920, 1080, true},
                     {}},
        SettingsCase{"RangeEndsAreAccepted", R"({"mouseSensitivity":1,"fieldOfView":170,"width":1,"height":1})",
                     Settings{1.0, false, 170.0, 1, 1, false},
                     {}},
        // Each bad value: one line naming the file, the key and the value,
        // that key's default, and the good keys beside it still count.
        SettingsCase{"SensitivityAsText", R"({"mouseSensitivity":"fast","fullscreen":true})",
                     changed([](Settings& s) { s.fullscreen = true; }),
                     {PREFIX + R"("mouseSensitivity" must be a number above 0 and at most 1 (radians per pixel), )"
                      + R"(not "fast"; using the default 0.001)"}},
        SettingsCase{"SensitivityOutOfRange", R"({"mouseSensitivity":0})", Settings{},
                     {PREFIX + R"("mouseSensitivity" must be a number above 0 and at most 1 (radians per pixel), )"
                      + "not 0; using the default 0.001"}},
        SettingsCase{"InvertAsNumber", R"({"invertVerticalLook":1})", Settings{},
                     {PREFIX + R"("invertVerticalLook" must be true or false, not 1; using the default false)"}},
        SettingsCase{"FieldOfViewTooNarrow", R"({"fieldOfView":9.5})", Settings{},
                     {PREFIX + R"("fieldOfView" must be a number of degrees from 10 to 170, not 9.5; )"
                      + "using the default 80"}},
        // JSON has one kind of number: 800.0 is 800.
        SettingsCase{"WholeNumbersWrittenWithAFraction", R"({"width":800.0,"height":6e2})",
                     changed([](Settings& s) {
                         // 800.0 and 6e2 are whole in value, so they are taken without a warning,
                         // while 800.5 in the next case is refused.
                         s.width = 800;
                         s.height = 600;
                     }),
                     {}},
        SettingsCase{"WidthNotWhole", R"({"width":800.5,"height":600})",
                     changed([](Settings& s) { s.height = 600; }),
                     {PREFIX + R"("width" must be a whole number of pixels, at least 1, not 800.5; )"
                      + "using the default 1280"}},
        SettingsCase{"HeightBeyondAnInt", R"({"height":99999999999})", Settings{},
                     {PREFIX + R"("height" must be a whole number of pixels, at least 1, not 99999999999; )"
                      + "using the default 768"}},
        SettingsCase{"RenderScaleRangeEnds", R"({"renderScale":0.25})",
                     changed([](Settings& s) { s.renderScale = 0.25; }), {}},
        SettingsCase{"RenderScaleBelowAQuarter", R"({"renderScale":0.2})", Settings{},
                     {PREFIX + R"("renderScale" must be a number from 0.25 to 1 (of the window's size), not 0.2; )"
                      + "using the default 1"}},
        SettingsCase{"FullscreenAsText", R"({"fullscreen":"yes"})", Settings{},
                     {PREFIX + R"("fullscreen" must be true or false, not "yes"; using the default false)"}},
        // The sound: silence is a volume like any other, and mute is not a number.
        SettingsCase{"SoundKeys", R"({"volume":0,"mute":true})", changed([](Settings& s) {
                         // Zero is within the range here, unlike for mouseSensitivity, where 0
                         // brings a warning and the default.
                         s.volume = 0.0;
                         s.mute = true;
                     }),
                     {}},
        SettingsCase{"VolumeAboveOne", R"({"volume":1.5})", Settings{},
                     {PREFIX + R"("volume" must be a number from 0 to 1, not 1.5; using the default 0.8)"}},
        SettingsCase{"MuteAsNumber", R"({"mute":1})", Settings{},
                     {PREFIX + R"("mute" must be true or false, not 1; using the default false)"}},
        // The HUD's additions: the keys display is off while playing and on
        // while watching unless the file says; a false one stays off then too.
        SettingsCase{"HudAdditions", R"({"showKeys":false,"showFps":true})", changed([](Settings& s) {
                         s.showKeys = false;
                         s.showFps = true;
                     }),
                     {}},
        SettingsCase{"ShowKeysAsText", R"({"showKeys":"on"})", Settings{},
                     {PREFIX + R"("showKeys" must be true or false, not "on"; using the default false (true while watching a run))"}},
        SettingsCase{"LongValueIsCut", R"({"fullscreen":")" + std::string(100, 'x') + R"("})", Settings{},
                     {PREFIX + R"("fullscreen" must be true or false, not ")" + std::string(39, 'x')
                      + "...; using the default false"}},
        // A typo is worth a warning; a line break in a key stays escaped.
        SettingsCase{"UnknownKeys", R"({"mouseSensitivty":0.002,"a\nb":1,"width":800})",
                     changed([](Settings& s) { s.width = 800; }),
                     {PREFIX + R"(unknown key "a\nb", ignored)",
                      PREFIX + R"(unknown key "mouseSensitivty", ignored)"}},
        // A file that cannot be used at all: one line, every default.
        SettingsCase{"NotJson", R"({"width":800,})", Settings{},
                     {PREFIX + "not JSON: [json.exception.parse_error.101] parse error at line 1, column 14: "
                               "syntax error while parsing object key - unexpected '}'; expected string literal"
                               "; using the default settings"}},
        SettingsCase{"NotAnObject", R"([{"width":800}])", Settings{},
                     {PREFIX + "not a JSON object ({...}); using the default settings"}},
        // The JSON library would stop at a NUL byte and take what came before.
        SettingsCase{"BytesAfterTheObject", std::string(R"({"width":800})") + '\0' + "{{{", Settings{},
                     {PREFIX + "not JSON: syntax error at byte 14: a NUL byte, which JSON text cannot hold"
                               "; using the default settings"}},
        SettingsCase{"NestedTooDeep", R"({"width":)" + std::string(40, '[') + std::string(40, ']') + "}", Settings{},
                     {PREFIX + "not JSON: settings nested deeper than 32 levels; using the default settings"}}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// The file itself, on a throw-away folder.
class SettingsFile : public testing::Test {
protected:
    // Writes the settings file, replacing an earlier one, and returns its path. The stream is a
    // temporary that closes at the end of its statement, so the text is on disk before a test
    // reads it.
    std::string write(const std::string& text) const
    {
        const fs::path path = folder / "settings.json";
        std::ofstream(path) << text;
        return path.string();
    }

    test::TempFolder temp;
    // Refers into temp, so temp must be declared first: members are built in the order they are
    // declared.
    const fs::path& folder = temp.path;
};

TEST_F(SettingsFile, MissingFileIsTheDefaultsWithoutAWord)
{
    const SettingsRead read = readSettingsFile((folder / "settings.json").string());
    EXPECT_TRUE(read.warnings.empty());
    EXPECT_EQ(read.settings.width, Settings{}.width);
    // An empty path is as quiet as a missing file. It is what defaultSettingsPath() gives when it
    // finds no usable folder, as the last case of the path test shows.
    EXPECT_TRUE(readSettingsFile("").warnings.empty());
}

TEST_F(SettingsFile, ReadsAGoodFile)
{
    const SettingsRead read = readSettingsFile(write(R"({"invertVerticalLook":true})"));
    EXPECT_TRUE(read.warnings.empty());
    EXPECT_TRUE(read.settings.invertVerticalLook);
}

TEST_F(SettingsFile, UnusableFileIsOneLineAndTheDefaults)
{
    const std::string path = (folder / "settings.json").string();
    // Puts a folder where the file should be: the path exists, but there is no text in it to read.
    fs::create_directories(path);
    EXPECT_EQ(readSettingsFile(path).warnings,
              std::vector<std::string>{"velorun: settings file " + path
                                       + ": is a folder, not a file; using the default settings"});
    // The folder has to go first, or write() could not create a file of the same name.
    fs::remove(path);

    // Valid JSON followed by spaces, 13 bytes over the limit. Spaces after the object are allowed,
    // so size is the only ground for refusing it.
    write(R"({"width":800})" + std::string(SETTINGS_FILE_MAX_BYTES, ' '));
    const SettingsRead big = readSettingsFile(path);
    EXPECT_EQ(big.warnings,
              std::vector<std::string>{"velorun: settings file " + path
                                       + ": is larger than 65536 bytes; using the default settings"});
    // The width of 800 stands at the very start of the file; the default here shows that nothing
    // was taken from the part within the limit.
    EXPECT_EQ(big.settings.width, Settings{}.width);
}

// An absolute XDG_CONFIG_HOME is used as it stands. Unset, empty or relative, it gives way to
// .config under HOME, and if HOME is relative too there is no path at all.
TEST(SettingsPath, FollowsTheXdgRule)
{
    struct Case {
        const char* configHome; // null: unset
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/x/config", "/home/p", "/x/config/velorun/settings.json"},
        {nullptr, "/home/p", "/home/p/.config/velorun/settings.json"},
        {"", "/home/p", "/home/p/.config/velorun/settings.json"},
        {"relative/config", "/home/p", "/home/p/.config/velorun/settings.json"},
        {nullptr, "relative", ""},
    };
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied before the loop, because setenv and unsetenv may invalidate what getenv returned.
    // Afterwards the two pointers only tell whether a variable was set.
    const std::string keptConfig = savedConfig ? savedConfig : "";
    const std::string keptHome = savedHome ? savedHome : "";
    for (const Case& c : cases) {
        // Unset and empty are separate cases, and setenv must not be given a null pointer.
        if (c.configHome != nullptr)
            setenv("XDG_CONFIG_HOME", c.configHome, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", c.home, 1);
        EXPECT_EQ(defaultSettingsPath(), c.expected) << (c.configHome ? c.configHome : "(unset)") << " " << c.home;
    }
    // The environment belongs to the whole process, so later tests would see what is left here.
    // The checks above are EXPECT rather than ASSERT, so a failed one does not skip this.
    if (savedConfig != nullptr)
        setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (savedHome != nullptr)
        setenv("HOME", keptHome.c_str(), 1);
    else
        unsetenv("HOME");
}

// The command line wins; a size on it asks for a window.
TEST(ApplySettings, CommandLineWins)
{
    // Filled by position, so the order of the fields in Settings matters. The size and fullscreen
    // differ from the defaults of 1280 by 768 in a window, which shows whether a result came from
    // the settings or from a default.
    const Settings settings{0.001, false, 80.0, 1920, 1080, true};
    // The list is taken by value because the program's name is put in front of it, where argv[0]
    // belongs.
    const auto parse = [](std::vector<const char*> args) {
        args.insert(args.begin(), "velorun");
        return parseCommandLine(static_cast<int>(args.size()), args.data());
    };
    // One side given on the command line leaves the other to the settings: --width 800 gives 800
    // by 1080, in a window. An explicit -f beside it keeps fullscreen, and an option that has
    // nothing to do with the size changes none of the three.
    const struct {
        std::vector<const char*> args;
        bool fullscreen;
        int width;
        int height;
    } cases[] = {
        {{}, true, 1920, 1080},
        {{"--width", "800"}, false, 800, 1080},
        {{"--height=600"}, false, 1920, 600},
        {{"-f", "--width", "800"}, true, 800, 1080},
        {{"--cheat"}, true, 1920, 1080},
    };
    for (const auto& c : cases) {
        const Options options = applySettings(settings, parse(c.args));
        EXPECT_EQ(options.fullscreen, c.fullscreen) << c.args.size();
        EXPECT_EQ(options.width, c.width) << c.args.size();
        EXPECT_EQ(options.height, c.height) << c.args.size();
    }
    // No settings file: the command line's own defaults, as ever.
    const Options plain = applySettings(Settings{}, parse({}));
    // With default settings and no arguments neither side asks for anything, so the result is the
    // plain window.
    EXPECT_FALSE(plain.fullscreen);
    EXPECT_EQ(plain.width, 1280);
    EXPECT_EQ(plain.height, 768);
}
