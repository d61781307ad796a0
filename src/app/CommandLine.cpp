#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace velorun {
namespace {

// The one description of each option: it drives both the parser and the help
// listing, in this order.
struct OptionDeclaration {
    char shortName; // 0 when the option has none
    const char* longName;
    const char* description;
    int Options::*number;       // set for a size option
    std::string Options::*text; // set for an option whose value is any text
    bool takesValue() const { return number != nullptr || text != nullptr; }
};

constexpr OptionDeclaration OPTION_TABLE[] = {
    {'h', "help", "Show help message", nullptr, nullptr},
    {'f', "fullscreen", "Run in fullscreen mode", nullptr, nullptr},
    {0, "width", "Window width - only applies when not fullscreen", &Options::width, nullptr},
    {0, "height", "Window height - only applies when not fullscreen", &Options::height, nullptr},
    {0, "cheat", "Cheat mode - enables F12 to cheat", nullptr, nullptr},
    {0, "replay", "Watch a recorded run file (.vrun) instead of playing", nullptr, &Options::replay},
    {0, "version", "Show the version and exit", nullptr, nullptr},
    {0, "runs", "List the kept runs, newest first, and exit", nullptr, nullptr},
    {0, "level", "Play this level file (a model in an assets folder) instead of the shipped course", nullptr,
     &Options::level},
    {0, "board", "The address of a leaderboard (https://HOST), with --join", nullptr, &Options::board},
    {0, "join", "Join the board as this name; finished runs are then sent to it", nullptr, &Options::join},
    {0, "board-leave", "Forget the joined board and exit", nullptr, nullptr},
};

// The listing's description column: the longest option part plus two spaces,
// kept within these bounds (characters, counting the two-space indent).
constexpr std::size_t HELP_COLUMN_MIN = 20;
constexpr std::size_t HELP_COLUMN_MAX = 38;

// A window needs at least one pixel each way; the window system asserts on
// less instead of refusing it.
constexpr int MIN_WINDOW_SIZE = 1;

bool* switchField(Options& options, std::string_view longName)
{
    if (longName == "help")
        return &options.help;
    if (longName == "fullscreen")
        return &options.fullscreen;
    if (longName == "version")
        return &options.version;
    if (longName == "runs")
        return &options.runs;
    if (longName == "board-leave")
        return &options.boardLeave;
    return &options.cheat;
}

const OptionDeclaration* findLong(std::string_view name)
{
    for (const OptionDeclaration& declared : OPTION_TABLE)
        if (name == declared.longName)
            return &declared;
    return nullptr;
}

const OptionDeclaration* findShort(char name)
{
    for (const OptionDeclaration& declared : OPTION_TABLE)
        if (declared.shortName != 0 && name == declared.shortName)
            return &declared;
    return nullptr;
}

// Optional sign, then decimal digits only, within int's range: "010" is ten
// and "0x10" is no number at all, as a user typing a size would expect.
bool parseInteger(const std::string& text, int& result)
{
    std::string_view digits = text;
    if (digits.size() > 1 && digits.front() == '+')
        digits.remove_prefix(1);
    const char* end = digits.data() + digits.size();
    const auto [stop, status] = std::from_chars(digits.data(), end, result);
    return status == std::errc{} && stop == end;
}

// An argument that reads as an option rather than as a value: a dash and a
// letter ("-5" is a value, a negative one).
bool looksLikeOption(std::string_view arg)
{
    return arg.size() > 1 && arg.front() == '-' && std::isdigit(static_cast<unsigned char>(arg[1])) == 0;
}

// The arguments in the one form the parser is given: "--name" for a
// switch, "--name=value" for a value option (an empty value when none
// followed), "-h" and "-f" one per argument. Everything the game ignores is
// left out here, so the parser never guesses: the arguments after the first
// "--", unknown names and letters, switches given a value ("--cheat=yes"
// names no option), and plain words.
std::vector<std::string> normalised(int argc, const char* const* argv)
{
    std::vector<std::string> kept{argc > 0 ? argv[0] : "velorun"};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg.starts_with("--")) {
            const std::size_t equals = arg.find('=');
            const OptionDeclaration* declared = findLong(arg.substr(2, equals - 2));
            if (declared == nullptr)
                continue;
            const std::string name = "--" + std::string(declared->longName);
            if (!declared->takesValue()) {
                if (equals == std::string_view::npos)
                    kept.push_back(name);
            } else if (equals != std::string_view::npos) {
                kept.push_back(name + std::string(arg.substr(equals)));
            } else if (i + 1 < argc && std::string_view(argv[i + 1]) != "--" && !looksLikeOption(argv[i + 1])) {
                kept.push_back(name + "=" + argv[++i]);
            } else {
                kept.push_back(name + "=");
            }
        } else if (looksLikeOption(arg)) {
            for (const char letter : arg.substr(1))
                if (const OptionDeclaration* declared = findShort(letter))
                    kept.push_back(std::string("-") + declared->shortName);
        }
    }
    return kept;
}

} // namespace

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    CommandLine parsed;
    CLI::App app{"Allowed options"};
    app.set_help_flag(); // our own listing, see helpText

    std::vector<CLI::Option*> registered;
    for (const OptionDeclaration& declared : OPTION_TABLE) {
        std::string names = "--" + std::string(declared.longName);
        if (declared.shortName != 0)
            names = std::string("-") + declared.shortName + "," + names;
        if (!declared.takesValue()) {
            registered.push_back(app.add_flag(names, declared.description));
        } else {
            // Every value given is kept and checked below, so that one bad
            // value is an error even when a good one follows it.
            registered.push_back(app.add_option(names, declared.description)
                                     ->expected(0, 1)
                                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll));
        }
    }

    try {
        const std::vector<std::string> args = normalised(argc, argv);
        std::vector<const char*> pointers;
        for (const std::string& arg : args)
            pointers.push_back(arg.c_str());
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& error) {
        parsed.error = error.what();
        return parsed;
    }

    for (std::size_t i = 0; i < registered.size(); ++i) {
        const OptionDeclaration& declared = OPTION_TABLE[i];
        const CLI::Option& option = *registered[i];
        if (option.count() == 0)
            continue;
        parsed.given.insert(declared.longName);
        if (!declared.takesValue()) {
            *switchField(parsed.options, declared.longName) = true;
            continue;
        }
        const std::string name = "--" + std::string(declared.longName);
        const std::vector<std::string>& results = option.results();
        if (results.empty()) {
            parsed.error = "missing argument for " + name;
            return parsed;
        }
        for (const std::string& value : results) {
            if (value.empty()) {
                parsed.error = "missing argument for " + name;
                return parsed;
            }
            if (declared.text != nullptr) {
                parsed.options.*declared.text = value;
                continue;
            }
            int number = 0;
            if (!parseInteger(value, number) || number < MIN_WINDOW_SIZE) {
                parsed.error = "invalid argument for " + name + ": '" + value + "'";
                return parsed;
            }
            parsed.options.*declared.number = number;
        }
    }
    return parsed;
}

std::string helpText()
{
    const Options defaults;
    std::vector<std::string> parts;
    std::size_t longest = 0;
    for (const OptionDeclaration& declared : OPTION_TABLE) {
        std::string part = "  ";
        if (declared.shortName != 0)
            part += std::string("-") + declared.shortName + ", ";
        part += "--" + std::string(declared.longName);
        if (declared.takesValue())
            part += " arg";
        if (declared.number != nullptr)
            part += " (=" + std::to_string(defaults.*declared.number) + ")";
        longest = std::max(longest, part.size());
        parts.push_back(std::move(part));
    }
    const std::size_t column = std::clamp(longest + 2, HELP_COLUMN_MIN, HELP_COLUMN_MAX);

    std::string text = "Allowed options:\n";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i].resize(std::max(column, parts[i].size()), ' ');
        text += parts[i] + OPTION_TABLE[i].description + "\n";
    }
    return text;
}

std::string versionText()
{
    return std::string("velorun ") + VELORUN_VERSION + "\n";
}

} // namespace velorun
