/*
 * Checks how program arguments become options or an error text, and the exact wording of the help.
 * Argument lists go through parse(), which lays them out as main would receive them. Accepted
 * lists are rows of a table run by one parameterised test, which compares the parsed options with
 * expected ones built by with() and the small functions that change its result. Refused lists are
 * rows of a loop that compares the error message word for word.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace velorun;

namespace {

// Takes the list by value because it adds an entry of its own, and because the C strings handed to
// the parser must have an owner that lasts through the call.
CommandLine parse(std::vector<std::string> args)
{
    // The first entry stands for the program's name, as in main, so an empty list still gives a
    // count of 1 and the case's own arguments start at index 1.
    args.insert(args.begin(), "velorun");
    std::vector<const char*> argv;
    // The loop goes by reference: c_str() of a copy would dangle after each turn. From here on
    // args must not change, since argv points into its strings.
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    // No null pointer ends argv here, unlike in main, so the count alone marks its end.
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// One accepted command line. The name becomes the end of the test's name; args leaves out the
// program's name.
struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    Options expected;
};

// Spells out the options that most rows vary. A row whose arguments set no size passes 1280 and
// 768, so the table also pins those defaults.
Options with(bool help, bool fullscreen, int width, int height, bool cheat, std::string replay = "")
{
    // The values fill the members of Options by position, so this line depends on their
    // declaration order; swapping width and height there would compile and mix them up. Members
    // after replay keep their defaults.
    return Options{help, fullscreen, width, height, cheat, std::move(replay)};
}

// GoogleTest finds this through the argument's type, so it must stay in the namespace of
// OptionCase. Failures then show the row's name instead of the raw bytes of the struct.
void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ValidArguments : public ::testing::TestWithParam<OptionCase> {};

} // namespace

TEST_P(ValidArguments, GiveTheseOptions)
{
    // Runs once for each row of the table below.
    const CommandLine parsed = parse(GetParam().args);
    // Stops the row here when parsing fails, so that one error message is shown rather than a
    // series of mismatched options.
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const Options& got = parsed.options;
    const Options& want = GetParam().expected;
    // Members are compared one by one, so that a failure names the option that differs. A member
    // added to Options goes unchecked until it gets a line here.
    EXPECT_EQ(got.help, want.help);
    EXPECT_EQ(got.fullscreen, want.fullscreen);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.cheat, want.cheat);
    EXPECT_EQ(got.replay, want.replay);
    EXPECT_EQ(got.version, want.version);
    EXPECT_EQ(got.runs, want.runs);
    EXPECT_EQ(got.level, want.level);
    EXPECT_EQ(got.board, want.board);
    EXPECT_EQ(got.join, want.join);
    EXPECT_EQ(got.boardLeave, want.boardLeave);
}

// This and the next three take a copy of the options, change it and return it, so they can wrap
// with() inside a row.
Options withVersion(Options options)
{
    options.version = true;
    return options;
}

Options withRuns(Options options)
{
    options.runs = true;
    return options;
}

// Sets all three board members at once; a row for leaving alone passes empty strings for the first
// two.
Options withBoard(Options options, std::string board, std::string join, bool leave = false)
{
    options.board = std::move(board);
    options.join = std::move(join);
    options.boardLeave = leave;
    return options;
}

Options withLevel(Options options, std::string level)
{
    options.level = std::move(level);
    return options;
}

// The lambda at the end turns each row's name into a test name, as in
// CommandLine/ValidArguments.GiveTheseOptions/NoArguments. Names must therefore be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ValidArguments,
    ::testing::Values(
        OptionCase{"NoArguments", {}, with(false, false, 1280, 768, false)},
        OptionCase{"SeparateValues", {"--width", "800", "--height", "600"}, with(false, false, 800, 600, false)},
        OptionCase{"ValuesAfterEquals", {"--width=800", "--height=600"}, with(false, false, 800, 600, false)},
        OptionCase{"CombinedSwitches", {"-hf"}, with(true, true, 1280, 768, false)},
        OptionCase{"SeparateSwitches", {"-h", "-f"}, with(true, true, 1280, 768, false)},
        OptionCase{"HelpWithCheat", {"--help", "--cheat"}, with(true, false, 1280, 768, true)},
        OptionCase{"FullscreenWithWidth", {"--fullscreen", "--width", "800"}, with(false, true, 800, 768, false)},
        OptionCase{"CheatAlone", {"--cheat"}, with(false, false, 1280, 768, true)},
        // After the first "--" nothing is an option, not even a valid one,
        // wherever it stands and whatever it follows.
        OptionCase{"DoubleDashEndsOptions", {"--", "--cheat", "-h", "--width", "5"}, with(false, false, 1280, 768, false)},
        OptionCase{"DoubleDashAfterAValue", {"--height", "600", "--", "-h"}, with(false, false, 1280, 600, false)},
        OptionCase{"DoubleDashAfterASwitch", {"--cheat", "--", "--help", "--width=abc"}, with(false, false, 1280, 768, true)},
        OptionCase{"DoubleDashLast", {"-f", "--width=800", "--"}, with(false, true, 800, 768, false)},
        OptionCase{"SecondDoubleDashIsPlain", {"--", "--", "-h"}, with(false, false, 1280, 768, false)},
        OptionCase{"UnknownOptions", {"--bogus", "--bogus=3", "-x"}, with(false, false, 1280, 768, false)},
        // A switch takes no value: with one it names no option.
        OptionCase{"SwitchesWithValues", {"--cheat=yes", "--help=1", "--fullscreen="}, with(false, false, 1280, 768, false)},
        OptionCase{"StrayWords", {"stray", "words", "--cheat", "here"}, with(false, false, 1280, 768, true)},
        // An unknown letter does not spoil the known ones beside it, before or after.
        OptionCase{"UnknownLetterBesideKnown", {"-fx"}, with(false, true, 1280, 768, false)},
        OptionCase{"UnknownLetterBeforeKnown", {"-xh"}, with(true, false, 1280, 768, false)},
        OptionCase{"KnownLettersAroundUnknown", {"-hqf"}, with(true, true, 1280, 768, false)},
        // Decimal only: a leading zero is not octal.
        OptionCase{"DecimalOnly", {"--width", "010", "--height=+600"}, with(false, false, 10, 600, false)},
        OptionCase{"SmallestSize", {"--width", "1", "--height=1"}, with(false, false, 1, 1, false)},
        OptionCase{"LastValueWins", {"--width", "800", "--width", "900"}, with(false, false, 900, 768, false)},
        OptionCase{"ReplayAfterASpace", {"--replay", "runs/level.vrun"}, with(false, false, 1280, 768, false, "runs/level.vrun")},
        OptionCase{"ReplayAfterEquals", {"--replay=my run.vrun", "--cheat"}, with(false, false, 1280, 768, true, "my run.vrun")},
        // After "=" a value may start with a dash.
        OptionCase{"ReplayNamedLikeAnOption", {"--replay=-h"}, with(false, false, 1280, 768, false, "-h")},
        OptionCase{"Version", {"--version", "--cheat"}, withVersion(with(false, false, 1280, 768, true))},
        OptionCase{"VersionTakesNoValue", {"--version=1"}, with(false, false, 1280, 768, false)},
        OptionCase{"Runs", {"--runs", "--width", "900"}, withRuns(with(false, false, 900, 768, false))},
        OptionCase{"Level", {"--level=my level.obj"}, withLevel(with(false, false, 1280, 768, false), "my level.obj")},
        OptionCase{"Join", {"--board", "https://board.example", "--join=ada"},
                   withBoard(with(false, false, 1280, 768, false), "https://board.example", "ada")},
        OptionCase{"BoardLeave", {"--board-leave"}, withBoard(with(false, false, 1280, 768, false), "", "", true)}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// Two messages are told apart. A value is missing when nothing follows the option, when "=" has
// nothing after it, or when another option or "--" comes next. It is invalid when there is text
// that makes no usable size: "-5" after --width is taken as a value and refused, and 99999999999
// is refused because it does not fit a 32-bit int.
TEST(CommandLine, BadValuesNameTheOption)
{
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--width", "abc"}, "invalid argument for --width: 'abc'"},
        {{"--height=12px"}, "invalid argument for --height: '12px'"},
        {{"--width", "0x10"}, "invalid argument for --width: '0x10'"},
        {{"--width", "99999999999"}, "invalid argument for --width: '99999999999'"},
        {{"--width"}, "missing argument for --width"},
        {{"--cheat", "--height"}, "missing argument for --height"},
        {{"--width="}, "missing argument for --width"},
        // Help does not excuse a broken value.
        {{"--help", "--width", "abc"}, "invalid argument for --width: 'abc'"},
        // A window needs a pixel each way.
        {{"--width", "-5"}, "invalid argument for --width: '-5'"},
        {{"--height=0"}, "invalid argument for --height: '0'"},
        // A bad value is an error wherever it stands among repeats.
        {{"--width", "abc", "--width", "800"}, "invalid argument for --width: 'abc'"},
        {{"--width", "800", "--width=0"}, "invalid argument for --width: '0'"},
        {{"--width", "--width", "800"}, "missing argument for --width"},
        // "--" ends the options even where a value was due.
        {{"--width", "--", "800"}, "missing argument for --width"},
        {{"--replay"}, "missing argument for --replay"},
        {{"--replay="}, "missing argument for --replay"},
        {{"--replay", "--cheat"}, "missing argument for --replay"},
        {{"--replay", "a.vrun", "--replay"}, "missing argument for --replay"},
        {{"--level"}, "missing argument for --level"},
    };
    // The checks in the loop do not stop the test, so one run reports every row that fails.
    for (const auto& c : cases) {
        const CommandLine parsed = parse(c.args);
        // Prints the expected message, since the loop has no row names to tell which case was
        // wrongly accepted.
        EXPECT_FALSE(parsed.ok()) << c.error;
        EXPECT_EQ(parsed.error, c.error);
    }
}

// The six lines a player knows, unchanged, then the options added since.
TEST(CommandLine, HelpTextListsEveryOption)
{
    // The neighbouring literals join into a single string, compared whole, so a changed space or
    // line order fails too. The --level entry is split over two literals without a line break
    // between them: it is one line of the help. The sizes shown must agree with the defaults in
    // the table above.
    EXPECT_EQ(helpText(),
              "Allowed options:\n"
              "  -h, --help           Show help message\n"
              "  -f, --fullscreen     Run in fullscreen mode\n"
              "  --width arg (=1280)  Window width - only applies when not fullscreen\n"
              "  --height arg (=768)  Window height - only applies when not fullscreen\n"
              "  --cheat              Cheat mode - enables F12 to cheat\n"
              "  --replay arg         Watch a recorded run file (.vrun) instead of playing\n"
              "  --version            Show the version and exit\n"
              "  --runs               List the kept runs, newest first, and exit\n"
              "  --level arg          Play this level file (a model in an assets folder) instead of the shipped "
              "course\n"
              "  --board arg          The address of a leaderboard (https://HOST), with --join\n"
              "  --join arg           Join the board as this name; finished runs are then sent to it\n"
              "  --board-leave        Forget the joined board and exit\n");
}
