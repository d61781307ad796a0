/*
 * Turns a command line into one lint run: it parses the arguments, has lintLevel check the file,
 * then prints the entries as text or JSON and picks the exit code. Whether the report is readable
 * decides both the stream the entries go to and the code returned. Output goes through the two
 * streams passed in, so a test can capture it.
 */
#include "LintApp.h"

#include "level/LevelLint.h"
#include "framework/PrintableText.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <ostream>
#include <string>

namespace velorun {

namespace {

constexpr const char* PROGRAM = "velorun-lint";

// Error leaves the switch to share the final return, so a value outside the enum also reads as
// "error".
const char* severityName(LintSeverity severity)
{
    switch (severity) {
    case LintSeverity::Warning:
        return "warning";
    case LintSeverity::Note:
        return "note";
    case LintSeverity::Error:
        break;
    }
    return "error";
}

// Notes are not counted, so a level with only notes has "no problems". Each number picks its own
// plural: 1 error and 0 warnings in 1 object of 12 triangles ends "1 error, 0 warnings in 1 object
// (12 triangles)".
std::string summary(const std::string& file, const LintReport& report)
{
    const std::size_t errors = report.count(LintSeverity::Error);
    const std::size_t warnings = report.count(LintSeverity::Warning);
    const std::string size = " in " + std::to_string(report.objects) + (report.objects == 1 ? " object (" : " objects (")
                             + std::to_string(report.triangles) + (report.triangles == 1 ? " triangle)" : " triangles)");
    if (errors == 0 && warnings == 0)
        return file + ": no problems" + size;
    return file + ": " + std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings)
           + (warnings == 1 ? " warning" : " warnings") + size;
}

} // namespace

int runLint(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    std::string level;
    bool json = false;
    bool showTextures = false;
    CLI::App app{"Checks a Velorun level with the game's own code and reports every problem, one line each.",
                 PROGRAM};
    app.add_option("LEVEL", level, "the level's model file (assets/models/level.obj)")->required();
    app.add_flag("--json", json, "print the entries as a JSON array");
    app.add_flag("--textures", showTextures, "also say which file each texture name resolved to");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return LINT_EXIT_CLEAN;
    } catch (const CLI::ParseError& error) {
        err << PROGRAM << ": " << error.what() << std::endl;
        return LINT_EXIT_UNREADABLE;
    }

    const LintReport report = lintLevel(level);
    nlohmann::json entries = nlohmann::json::array();
    for (const LintEntry& entry : report.entries) {
        // Dropped before either format is chosen, so text and JSON hold the same entries.
        if (entry.severity == LintSeverity::Note && !showTextures)
            continue;
        if (json)
            entries.push_back({{"file", level},
                               {"object", entry.object},
                               {"severity", severityName(entry.severity)},
                               {"message", entry.message}});
        else if (report.readable)
            out << formatEntry(level, entry) << "\n";
        // Why the file cannot be read goes to standard error, and with
        // --json also into the array: a CI tool reading it gets the reason.
        if (!report.readable)
            err << formatEntry(level, entry) << std::endl;
    }
    // The array is printed even when empty, so a reader gets valid JSON for a level without
    // problems. Non-ASCII names stay as UTF-8 instead of being escaped.
    if (json)
        // Names come from the level file: bytes that are not UTF-8 are replaced, not fatal.
        out << entries.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    else if (report.readable)
        out << printableText(summary(level, report)) << "\n";
    out << std::flush;
    // Tested before the errors are counted, since an unreadable file's own error entry would
    // otherwise return the code for problems found.
    if (!report.readable)
        return LINT_EXIT_UNREADABLE;
    return report.count(LintSeverity::Error) > 0 ? LINT_EXIT_PROBLEMS : LINT_EXIT_CLEAN;
}

} // namespace velorun
