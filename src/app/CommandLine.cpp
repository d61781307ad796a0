#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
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
    int Options::*value; // null for switches
};

constexpr OptionDeclaration OPTION_TABLE[] = {
    {'h', "help", "Show help message", nullptr},
    {'f', "fullscreen", "Run in fullscreen mode", nullptr},
    {0, "width", "Window width - only applies when not fullscreen", &Options::width},
    {0, "height", "Window height - only applies when not fullscreen", &Options::height},
    {0, "cheat", "Cheat mode - enables F12 to cheat", nullptr},
};

// The listing's description column: the longest option part plus two spaces,
// kept within these bounds (characters, counting the two-space indent).
constexpr std::size_t HELP_COLUMN_MIN = 20;
constexpr std::size_t HELP_COLUMN_MAX = 38;

bool* switchField(Options& options, std::string_view longName)
{
    if (longName == "help")
        return &options.help;
    if (longName == "fullscreen")
        return &options.fullscreen;
    return &options.cheat;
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

// A switch takes no value, so "--cheat=yes" names no option and is ignored
// like any other unknown argument (the parser would otherwise read the value
// as the switch's state). Everything after "--" is left as it is.
std::vector<const char*> withoutSwitchValues(int argc, const char* const* argv)
{
    std::vector<const char*> kept;
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        optionsEnded = optionsEnded || arg == "--";
        bool switchWithValue = false;
        for (const OptionDeclaration& declared : OPTION_TABLE) {
            const std::string prefix = "--" + std::string(declared.longName) + "=";
            switchWithValue = switchWithValue || (declared.value == nullptr && arg.starts_with(prefix));
        }
        if (i == 0 || optionsEnded || !switchWithValue)
            kept.push_back(argv[i]);
    }
    return kept;
}

} // namespace

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    CommandLine parsed;
    CLI::App app{"Allowed options"};
    app.allow_extras();
    app.set_help_flag(); // our own listing, see helpText

    std::vector<CLI::Option*> registered;
    for (const OptionDeclaration& declared : OPTION_TABLE) {
        std::string names = "--" + std::string(declared.longName);
        if (declared.shortName != 0)
            names = std::string("-") + declared.shortName + "," + names;
        if (declared.value == nullptr) {
            registered.push_back(app.add_flag(names, declared.description));
        } else {
            // Zero or one value, checked below, so that a missing value gets our
            // own message instead of an exception from deep inside the parser.
            registered.push_back(app.add_option(names, declared.description)
                                     ->expected(0, 1)
                                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
        }
    }

    try {
        const std::vector<const char*> args = withoutSwitchValues(argc, argv);
        app.parse(static_cast<int>(args.size()), args.data());
    } catch (const CLI::ParseError& error) {
        parsed.error = error.what();
        return parsed;
    }

    for (std::size_t i = 0; i < registered.size(); ++i) {
        const OptionDeclaration& declared = OPTION_TABLE[i];
        const CLI::Option& option = *registered[i];
        if (option.count() == 0)
            continue;
        if (declared.value == nullptr) {
            *switchField(parsed.options, declared.longName) = true;
            continue;
        }
        const std::string name = "--" + std::string(declared.longName);
        const std::vector<std::string>& results = option.results();
        if (results.empty() || results.back().empty()) {
            parsed.error = "missing argument for " + name;
            return parsed;
        }
        if (!parseInteger(results.back(), parsed.options.*declared.value)) {
            parsed.error = "invalid argument for " + name + ": '" + results.back() + "'";
            return parsed;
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
        if (declared.value != nullptr)
            part += " arg (=" + std::to_string(defaults.*declared.value) + ")";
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

} // namespace velorun
