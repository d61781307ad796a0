#include "SimulatorApp.h"

#include "Autopilot.h"
#include "run/LevelChecksum.h"
#include "Route.h"
#include "run/RunFile.h"
#include "run/Simulation.h"
#include "physics/PhysicsEngine.h"
#include "scene/FPCamera.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <exception>
#include <ostream>

namespace velorun {

namespace {

constexpr const char* PROGRAM = "velorun-sim";

// Nine significant digits give every float back exactly.
std::string exact(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string describe(const Simulation& simulation)
{
    const RunOutcome outcome = simulation.outcome();
    std::string line;
    if (outcome.reachedGoal())
        line = "goal reached in " + fixed(simulation.finishTime(), 3) + " s (frame " +
               std::to_string(outcome.finishFrame) + ")";
    else
        line = "goal not reached after " + fixed(simulation.simulatedTime(), 3) + " s";
    line += ", " + std::to_string(simulation.frameCount()) + " frames, deaths " + std::to_string(outcome.deaths) +
            ", top speed " + fixed(outcome.topSpeed, 2) + " u/s, final position (" + exact(outcome.finalPosition.x) +
            ", " + exact(outcome.finalPosition.y) + ", " + exact(outcome.finalPosition.z) + ")";
    return line;
}

struct Options {
    std::string level;
    bool autopilot = false;
    std::string record;
    std::string replay;
    double timeLimit = AUTOPILOT_DEFAULT_TIME_LIMIT;
};

// Checked before the range: "nan" is in no range but passes every
// comparison, and "inf" is no length of time.
const CLI::Validator FINITE_SECONDS(
    [](std::string& text) -> std::string {
        double value = 0.0;
        const char* end = text.data() + text.size();
        const auto [stop, status] = std::from_chars(text.data(), end, value);
        if (status != std::errc{} || stop != end || !std::isfinite(value))
            return "'" + text + "' is not a number of seconds";
        return {};
    },
    "SECONDS");

int unusable(std::ostream& err, const std::string& file, const std::string& problem)
{
    err << PROGRAM << ": " << file << ": " << problem << std::endl;
    return SIM_EXIT_UNUSABLE;
}

} // namespace

int runSimulator(int argc, const char* const* argv, const HeadlessLevelLoader& loadLevel, std::ostream& out,
                 std::ostream& err)
{
    Options options;
    CLI::App app{"Runs a Velorun level without a window: an autopilot run along the level's route, or a recorded "
                 "run played back.",
                 PROGRAM};
    app.add_option("LEVEL", options.level, "the level's model file (assets/models/level.obj)")->required();
    CLI::Option* autopilot = app.add_flag("--autopilot", options.autopilot, "drive along the level's route");
    CLI::Option* replay = app.add_option("--replay", options.replay, "play back a recorded run");
    app.add_option("--record", options.record, "write the autopilot's run to this file")->needs(autopilot);
    app.add_option("--time-limit", options.timeLimit, "seconds of simulated time before an autopilot run gives up")
        ->needs(autopilot)
        ->check(FINITE_SECONDS)
        // A longer run would not fit in a run file.
        ->check(CLI::Range(static_cast<double>(AUTOPILOT_FRAME_TIME), RUN_FILE_MAX_FRAMES * static_cast<double>(AUTOPILOT_FRAME_TIME)));
    autopilot->excludes(replay);
    try {
        app.parse(argc, argv);
        if (!options.autopilot && options.replay.empty())
            throw CLI::ValidationError("one of --autopilot and --replay is required");
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return SIM_EXIT_GOAL;
    } catch (const CLI::ParseError& error) {
        err << PROGRAM << ": " << error.what() << std::endl;
        return SIM_EXIT_UNUSABLE;
    }

    // Both files are checked before any work: a run is refused on the wrong level.
    std::string problem;
    const std::optional<uint64_t> checksum = levelChecksum(options.level, problem);
    if (!checksum)
        return unusable(err, options.level, problem);
    RunFile recorded;
    if (!options.replay.empty()) {
        if (!readRunFile(options.replay, recorded, problem))
            return unusable(err, options.replay, problem);
        if (recorded.levelChecksum != *checksum)
            return unusable(err, options.replay,
                            "recorded on another level (its level checksum is " + checksumText(recorded.levelChecksum) + ", " +
                                options.level + " has " + checksumText(*checksum) + ")");
    }

    FPCamera& camera = *new FPCamera(); // lives with the world, until the process ends
    camera.name = "camera";
    const World world = buildHeadlessWorld(camera);
    GameNode* level = nullptr;
    try {
        level = loadLevel(options.level);
    } catch (const std::exception& error) {
        return unusable(err, options.level, error.what());
    }
    if (!level)
        return unusable(err, options.level, "the level cannot be imported");
    Simulation simulation(world, camera);
    simulation.addLevel(level);

    if (!options.replay.empty()) {
        for (const RunFrame& frame : recorded.frames)
            simulation.step(frame);
        const RunOutcome outcome = simulation.outcome();
        out << describe(simulation) << (outcome == recorded.recorded ? ", as recorded" : ", NOT as recorded")
            << std::endl;
        return outcome.reachedGoal() ? SIM_EXIT_GOAL : SIM_EXIT_NO_GOAL;
    }

    std::vector<glm::vec3> route;
    if (!findRoute(*level, route, problem))
        return unusable(err, options.level, problem);
    Autopilot pilot(route, *world.engine->scene);
    RunFile run;
    run.levelChecksum = *checksum;
    const auto frameLimit = static_cast<int64_t>(std::ceil(options.timeLimit / AUTOPILOT_FRAME_TIME));
    while (!simulation.finished() && simulation.frameCount() < frameLimit) {
        const RunFrame frame = pilot.nextFrame(simulation);
        simulation.step(frame);
        run.frames.push_back(frame);
    }
    run.recorded = simulation.outcome();
    if (!options.record.empty() && !writeRunFile(options.record, run, problem))
        return unusable(err, options.record, problem);
    out << describe(simulation) << std::endl;
    return simulation.finished() ? SIM_EXIT_GOAL : SIM_EXIT_NO_GOAL;
}

} // namespace velorun
