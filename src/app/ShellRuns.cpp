// --runs: the kept runs listed, and the game ends.
#include "app/Shell.h"

#include "framework/PrintableText.h"
#include "run/RunTime.h"

#include <iostream>
#include <map>

namespace velorun {
namespace {

// A line per kept run; empty, with the one-line problem, when the runs
// folder cannot be listed.
std::string keptRunsText(const RunStore& store, std::string& problem)
{
    const std::vector<KeptRun> runs = store.listKept(problem);
    if (!problem.empty())
        return {};
    if (runs.empty())
        return "No runs kept in " + store.getFolder() + "\n";
    std::vector<std::string> unread; // a list or index that cannot be read names no course: not worth a line here
    LevelFinder levels = gameLevelFinder(store, unread);
    std::map<uint64_t, std::string> names;
    std::string text;
    for (const KeptRun& run : runs) {
        text += printableText(run.name) + "  ";
        if (run.levelChecksum) {
            auto name = names.find(*run.levelChecksum);
            if (name == names.end()) {
                const std::optional<KnownLevel> level = levels.find(*run.levelChecksum);
                name = names.emplace(*run.levelChecksum, level ? level->name : "unknown level").first;
            }
            text += printableText(name->second) + "  ";
        }
        text += !run.problem.empty() ? "cannot be read: " + printableText(run.problem) : run.time ? formatRunTime(*run.time) : "no finish";
        text += run.best ? "  best\n" : "\n";
    }
    return text;
}

} // namespace

int listKeptRuns()
{
    std::string problem;
    const std::string text = keptRunsText(RunStore(defaultRunsFolder()), problem);
    if (!problem.empty()) {
        std::cerr << "velorun: " << problem << std::endl;
        return 1;
    }
    std::cout << text << std::flush;
    return 0;
}

} // namespace velorun
