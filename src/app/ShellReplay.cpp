// Watching a recorded run (--replay): the file found and read, the level it
// was recorded on found and checked before any window opens, then the
// watching frame's steps and what the HUD shows of it.
#include "app/Shell.h"

#include "framework/AssetPath.h"
#include "framework/PrintableText.h"
#include "framework/XdgFolder.h"
#include "level/AssetTreeIOSystem.h"
#include "leveldraw/LevelDraw.h"
#include "physics/PlayerView.h"
#include "run/LevelChecksum.h"
#include "run/PlaySession.h"
#include "run/RunTime.h"
#include "scene/FPCamera.h"

#include <filesystem>
#include <iostream>

namespace velorun {
namespace {

// A run to watch: a path, or the name of a kept run as --runs lists it. A
// bare name that is both a kept run and a file in the working folder is the
// kept run, and taken says so; "./NAME" names the other.
std::string watchedRunPath(const std::string& given, std::string& taken)
{
    std::error_code code;
    const std::string folder = defaultRunsFolder();
    if (given.find_first_of(std::string("/") + FOLDER_SEPARATOR) != std::string::npos || folder.empty())
        return given;
    const std::string kept = folder + FOLDER_SEPARATOR + given;
    if (!std::filesystem::exists(kept, code))
        return given;
    if (std::filesystem::exists(given, code))
        taken = "velorun: " + given + ": watching the kept run " + kept + ", not the file of that name here (./" +
                given + " watches that one)";
    return kept;
}

// A watched run's whole length: its time when it reached the goal, else all
// of its steps.
double runLength(const RunFile& run)
{
    if (const std::optional<double> time = runTime(run))
        return *time;
    return stepsLength(run);
}

// The keys the watched run held in the step last played (none before its first).
uint8_t recordedKeys(const RunFile& run, std::size_t played)
{
    if (played == 0)
        return 0;
    if (run.fixedTick())
        return played <= run.ticks.size() ? run.ticks[played - 1].keys : 0;
    return played <= run.frames.size() ? run.frames[played - 1].keys : 0;
}

} // namespace

std::string readWatchedRun(const std::string& path, RunFile& run)
{
    std::string problem;
    std::string taken;
    const std::string found = watchedRunPath(path, taken);
    if (!taken.empty())
        std::cerr << taken << std::endl;
    readRunFile(found, run, problem);
    return problem;
}

LevelSource watchedRunLevel(const RunFile& run, const Options& options, bool& makersLevel)
{
    if (!options.level.empty())
        return levelToPlay(options);
    std::vector<std::string> problems;
    LevelFinder finder = gameLevelFinder(RunStore(defaultRunsFolder()), problems);
    for (const std::string& problem : problems)
        std::cerr << printableText(problem) << std::endl;
    const std::optional<KnownLevel> found = finder.find(run.levelChecksum);
    if (!found)
        return levelToPlay(options);
    makersLevel = !found->shipped;
    if (found->shipped)
        return {found->path, findAssetPath, drawLevel};
    return {found->path, AssetTreeIOSystem::finderFor(found->path), drawLevel};
}

std::string checkWatchedRun(const RunFile& run, LevelFiles& levelFiles, bool levelNamed)
{
    std::string problem;
    const std::string& level = levelFiles.model();
    if (level.empty())
        return std::string("Could not find level file: ") + LEVEL_FILE;
    const std::optional<uint64_t> checksum = levelChecksum(levelFiles, problem);
    if (!checksum)
        return level + ": " + problem;
    if (*checksum != run.levelChecksum && !levelNamed)
        return "recorded on a level that is neither a shipped course nor one played before (as it is now): "
               "name it with --level";
    return checkRunLevel(run.levelChecksum, *checksum, level);
}

bool startWatching(Shell& shell)
{
    if (shell.watched == nullptr)
        return true;
    try {
        shell.watch.emplace(shell.session, *shell.watched);
    } catch (const RestartError& error) {
        reportRestartFailure(error);
        return false;
    }
    shell.replayStatus.name = shell.watchedName;
    shell.replayStatus.steps = shell.watched->stepCount();
    shell.replayStatus.seconds = runLength(*shell.watched);
    std::vector<double> ticks;
    for (double time : shell.watch->checkpointTimes())
        ticks.push_back(time / shell.watch->duration());
    shell.timeline = createWatchTimeline(shell.frame.hudRoot, ticks);
    return true;
}

bool watchFrame(Shell& shell)
{
    RunWatch& watch = *shell.watch;
    const RunKeys& keys = shell.keys;
    if (keys.pauseToggled)
        watch.togglePause();
    watch.changeSpeed(keys.speedSteps);
    try {
        watch.seek(keys.seekSteps * WATCH_SEEK_SECONDS);
    } catch (const RestartError& error) {
        reportRestartFailure(error);
        return false;
    }
    watch.frame(shell.frameTime);
    float yaw = 0.0f;
    float pitch = PITCH_MIN;
    const bool recorded = watch.recordedView(yaw, pitch);
    MouseLook& look = shell.look;
    if (keys.viewToggled) {
        // The free view starts where the recorded one is.
        shell.freeView = !shell.freeView;
        look.yaw = yaw;
        look.pitch = pitch;
    }
    if (shell.freeView)
        shell.camera.setYawPitch(look.yaw, look.pitch);
    else if (recorded || shell.watched->fixedTick())
        shell.camera.setYawPitch(yaw, pitch);
    return true;
}

void updateWatchHud(Shell& shell)
{
    const RunWatch& watch = *shell.watch;
    shell.replayStatus.stepsPlayed = watch.played();
    shell.replayStatus.speed = watch.speed();
    shell.replayStatus.paused = watch.isPaused();
    shell.frame.runHud.best->setText(formatReplayStatus(shell.replayStatus));
    updateWatchTimeline(shell.timeline, shell.session.run().simulatedTime() / watch.duration());
}

uint8_t watchedKeys(const Shell& shell)
{
    return recordedKeys(*shell.watched, shell.watch->played());
}

} // namespace velorun
