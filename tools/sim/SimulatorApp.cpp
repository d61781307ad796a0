#include "SimulatorApp.h"

#include "Autopilot.h"
#include "run/LevelChecksum.h"
#include "level/LevelFiles.h"
#include "level/Route.h"
#include "run/RunFile.h"
#include "run/PlaySession.h"
#include "framework/PrintableText.h"
#include "framework/RegularFile.h"
#include "framework/AtomicFile.h"
#include "run/Simulation.h"
#include "run/Tick.h"
#include "run/RunTime.h"
#include "physics/PhysicsEngine.h"
#include "scene/FPCamera.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>

namespace velorun {

namespace {

constexpr const char* PROGRAM = "velorun-sim";

// Nine significant digits give every float back exactly.
std::string exact(float value)
{
    // The longest result has a sign, nine digits, a point and an exponent such as e-38, 15
    // characters in all, so it fits with its terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string fixed(double value, int decimals)
{
    // snprintf stops at the buffer's size, so a number too long for it is cut short rather than
    // written past the end.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The run's time in the digits the game's HUD shows for it.
std::string describe(const Simulation& simulation)
{
    const RunOutcome outcome = simulation.outcome();
    const std::string step = simulation.fixedTick() ? "tick" : "frame";
    std::string line;
    if (outcome.reachedGoal())
        line = "goal reached in " + formatRunTime(simulation.finishTime()) + " (" + step + " " +
               std::to_string(outcome.finishTick) + ")";
    else
        line = "goal not reached after " + formatRunTime(simulation.simulatedTime());
    line += ", " + std::to_string(simulation.tickCount()) + " " + step + "s, deaths " +
            std::to_string(outcome.deaths) + ", top speed " + fixed(outcome.topSpeed, 2) +
            " u/s, final position (" + exact(outcome.finalPosition.x) + ", " + exact(outcome.finalPosition.y) +
            ", " + exact(outcome.finalPosition.z) + ")";
    return line;
}

// The checkpoints reached and the run's time at each, in the HUD's digits,
// on a line of its own; nothing for a level without checkpoints.
std::string describeSplits(const Simulation& simulation)
{
    const std::size_t count = simulation.checkpoints().size();
    if (count == 0)
        return {};
    // There is one entry per checkpoint reached, so two entries on a level with three give
    // "checkpoints 2 of 3: CP 1 ..., CP 2 ...". With no entries the line ends after the count.
    const std::vector<double>& splits = simulation.splits();
    std::string line = "checkpoints " + std::to_string(splits.size()) + " of " + std::to_string(count);
    for (std::size_t i = 0; i < splits.size(); ++i)
        line += (i == 0 ? ": CP " : ", CP ") + std::to_string(i + 1) + " " + formatRunTime(splits[i]);
    return line + "\n";
}

// One CSV line per tick (or version 1 frame) for level makers: where the
// body was and what moved it. It replaces the file named only once complete:
// a run that stops early, or a disk that fills, leaves the old trace.
class Trace {
public:
    bool open(const std::string& path, std::string& problem)
    {
        const FileWrite opened = file.open(path);
        problem = writeProblem(opened, "the trace file");
        if (!problem.empty())
            return false;
        enabled_ = true;
        put("tick,time,x,y,z,vx,vy,vz,grounded,keys,yaw,pitch\n");
        return true;
    }
    bool enabled() const { return enabled_; }
    void line(const Simulation& simulation, uint8_t keys, float yaw, float pitch)
    {
        const glm::vec3 p = simulation.position();
        const glm::vec3 v = simulation.velocity();
        put(std::to_string(simulation.tickCount() - 1) + ',' + fixed(simulation.simulatedTime(), 6) + ',' +
            exact(p.x) + ',' + exact(p.y) + ',' + exact(p.z) + ',' + exact(v.x) + ',' + exact(v.y) + ',' +
            exact(v.z) + ',' + (simulation.grounded() ? "1" : "0") + ',' + std::to_string(keys) + ',' +
            exact(yaw) + ',' + exact(pitch) + '\n');
    }
    // Puts the trace in place; false with the reason when any line could
    // not be written, and then the file named is as it was.
    bool close(std::string& problem)
    {
        std::string reason;
        if (!enabled_ || file.commit(reason))
            return true;
        problem = "cannot write the trace file: " + reason;
        return false;
    }

private:
    void put(const std::string& text) { file.write(text); }

    AtomicFileWriter file;
    bool enabled_ = false;
};

// A route for the autopilot taken from a played run: the body's centre,
// where it stands, once it is routeStep units from the point before (the
// first where it first stands, on the start), and where the run ends.
// Measured straight, so that waiting (for a crusher) adds no points. The
// points are the "route" member of a level object's metadata, written
// compactly to the hundredth of a unit, to fit in its name.
class RouteRecorder {
public:
    explicit RouteRecorder(double step_) : step(step_) {}

    void after(const Simulation& simulation)
    {
        last = simulation.position();
        if (simulation.grounded() && (points.empty() || glm::distance(points.back(), *last) >= step))
            points.push_back(*last);
    }

    // The points with where the run ended.
    std::vector<glm::vec3> route() const
    {
        std::vector<glm::vec3> all = points;
        if (last && (all.empty() || glm::distance(all.back(), *last) > ROUNDING))
            all.push_back(*last);
        return all;
    }

    static std::string text(const std::vector<glm::vec3>& route)
    {
        std::string json = "{\"route\":[";
        for (std::size_t i = 0; i < route.size(); ++i)
            json += std::string(i == 0 ? "[" : ",[") + rounded(route[i].x) + "," + rounded(route[i].y) + ","
                    + rounded(route[i].z) + "]";
        return json + "]}\n";
    }

private:
    static constexpr float ROUNDING = 0.01f;

    static std::string rounded(float value)
    {
        char text[32];
        // Plus zero: no "-0" in the file.
        std::snprintf(text, sizeof text, "%.2f", std::round(static_cast<double>(value) * 100.0) / 100.0 + 0.0);
        std::string digits = text;
        digits.erase(digits.find_last_not_of('0') + 1);
        if (digits.back() == '.')
            digits.pop_back();
        return digits == "-0" ? "0" : digits;
    }

    double step;
    std::vector<glm::vec3> points;
    std::optional<glm::vec3> last;
};

// The ticks' inputs from the autopilot or a recorded run, each traced once
// it has run; none at the finish or the time limit.
class SimulatorTicks final : public TickInputs {
public:
    SimulatorTicks(const PlaySession& session_, Trace& trace_) : session(session_), trace(trace_) {}

    std::optional<RunTick> next(const TickSlot& slot) override
    {
        traceLast();
        if (ended)
            return std::nullopt;
        std::optional<RunTick> input;
        if (recorded)
            input = recorded->next(slot);
        else if (!session.run().finished() && session.run().tickCount() < tickLimit)
            input = pilot->nextTick(session.run());
        ended = !input;
        last = input;
        return input;
    }
    // After the last frame: the last tick's line.
    void finish() { traceLast(); }

    Autopilot* pilot = nullptr;
    RouteRecorder* route = nullptr;
    std::optional<RecordedTicks> recorded;
    int64_t tickLimit = RUN_FILE_MAX_TICKS;
    bool ended = false;

private:
    void traceLast()
    {
        if (last && trace.enabled())
            trace.line(session.run(), last->keys, last->yaw, last->pitch);
        if (last && route)
            route->after(session.run());
        last.reset();
    }

    const PlaySession& session;
    Trace& trace;
    std::optional<RunTick> last;
};

struct Options {
    std::string level;
    bool autopilot = false;
    std::string record;
    std::string replay;
    std::string trace;
    double timeLimit = AUTOPILOT_DEFAULT_TIME_LIMIT;
    int fps = 0; // 0: one frame per tick
    std::string routeOut;
    double routeStep = ROUTE_DEFAULT_STEP;
};

// Checked before the range: "nan" is in no range but passes every
// comparison, and "inf" is no length of time.
const CLI::Validator FINITE_SECONDS(
    [](std::string& text) -> std::string {
        double value = 0.0;
        const char* end = text.data() + text.size();
        const auto [stop, status] = std::from_chars(text.data(), end, value);
        // The whole text must be consumed: "12s" parses as 12 but stops before the s, and is
        // refused.
        if (status != std::errc{} || stop != end || !std::isfinite(value))
            return "'" + text + "' is not a number of seconds";
        return {};
    },
    "SECONDS");

const CLI::Validator FINITE_UNITS(
    [](std::string& text) -> std::string {
        double value = 0.0;
        const char* end = text.data() + text.size();
        const auto [stop, status] = std::from_chars(text.data(), end, value);
        if (status != std::errc{} || stop != end || !std::isfinite(value))
            return "'" + text + "' is not a number of units";
        return {};
    },
    "UNITS");

// CLI11's range alone says "not in range" of "abc" and "60.5" alike.
const CLI::Validator FRAMES_A_SECOND(
    [](std::string& text) -> std::string {
        int whole = 0;
        if (CLI::detail::lexical_cast(text, whole))
            return whole >= 1 && whole <= MAX_SIM_FPS
                       ? std::string()
                       : "Value " + text + " not in range 1 to " + std::to_string(MAX_SIM_FPS);
        double value = 0.0;
        if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value))
            return "'" + text + "' is not a number";
        if (value != std::floor(value))
            return "'" + text + "' is not a whole number";
        return "'" + text + "' is not a whole number in plain digits";
    },
    "N");

int unusable(std::ostream& err, const std::string& file, const std::string& problem)
{
    err << PROGRAM << ": " << printableText(file) << ": " << printableText(problem) << std::endl;
    return SIM_EXIT_UNUSABLE;
}

struct NamedFile {
    std::string path;
    std::string what; // "the level file"
};

// An output that is one of the run's inputs would destroy what the run is
// made of, and two outputs in one file keep only the last: the first such
// output and why, before anything is written. Paths are compared as files
// (links of either kind followed), not as names.
std::optional<NamedFile> clobberingOutput(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs,
                                        std::string& problem)
{
    // Two outputs may name one file that is not there yet: then their
    // resolved names are compared.
    const auto resolved = [](const std::string& path) {
        std::error_code code;
        const std::filesystem::path absolute = std::filesystem::absolute(path, code);
        return code ? std::filesystem::path() : std::filesystem::weakly_canonical(absolute, code);
    };
    const auto same = [&](const std::string& a, const std::string& b) {
        std::error_code code;
        if (std::filesystem::equivalent(a, b, code))
            return true;
        const std::filesystem::path first = resolved(a);
        return !first.empty() && first == resolved(b);
    };
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile& output = outputs[i];
        for (const NamedFile& input : inputs) {
            if (same(output.path, input.path)) {
                problem = "cannot write " + output.what + " over an input, " + input.what + " " + input.path;
                return output;
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (same(output.path, outputs[j].path)) {
                problem = "cannot write " + output.what + " and " + outputs[j].what + " to one file";
                return output;
            }
        }
    }
    return std::nullopt;
}

// The route file, whole or not at all; false with why when its points are
// more than the autopilot takes or it cannot be written.
bool writeRoute(const RouteRecorder& recorder, const std::string& path, std::string& problem)
{
    const std::vector<glm::vec3> route = recorder.route();
    if (route.size() < 2) {
        problem = "the run moves too little for a route of two points";
        return false;
    }
    if (route.size() > ROUTE_MAX_POINTS) {
        problem = "the route would have " + std::to_string(route.size()) + " points, more than "
                  + std::to_string(ROUTE_MAX_POINTS) + ": give --route-step more units";
        return false;
    }
    problem = replaceRegularFile(path, RouteRecorder::text(route), "the route file");
    return problem.empty();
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
        ->check(CLI::Range(static_cast<double>(TICK_LENGTH), RUN_FILE_MAX_TICKS * static_cast<double>(TICK_LENGTH)));
    CLI::Option* fps = app.add_option("--fps", options.fps,
                                      "draw frames of 1/N s, as the game at N frames a second: the run is the same")
                           ->check(FRAMES_A_SECOND);
    app.add_option("--trace", options.trace, "write one CSV line per tick: time, position, velocity, inputs");
    CLI::Option* routeOut
        = app.add_option("--route-out", options.routeOut, "write the replayed run's path as a route to this file")
              ->needs(replay);
    app.add_option("--route-step", options.routeStep, "units the body moves between two points of --route-out")
        ->needs(routeOut)
        ->check(FINITE_UNITS)
        ->check(CLI::Range(ROUTE_MIN_STEP, ROUTE_MAX_LENGTH));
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
    // One read of the level's files: the run is checked against the bytes it is played on.
    LevelFiles levelFiles(options.level);
    const std::optional<uint64_t> checksum = levelChecksum(levelFiles, problem);
    if (!checksum)
        return unusable(err, options.level, problem);
    RunFile recorded;
    if (!options.replay.empty()) {
        if (!readRunFile(options.replay, recorded, problem))
            return unusable(err, options.replay, problem);
        if (const std::string other = checkRunLevel(recorded.levelChecksum, *checksum, options.level); !other.empty())
            return unusable(err, options.replay, other);
    }

    if (fps->count() > 0 && !options.replay.empty() && !recorded.fixedTick())
        return unusable(err, options.replay,
                        "a version 1 run holds its own frame times; --fps needs a run of the fixed tick");
    std::vector<NamedFile> readFiles;
    const std::vector<std::string>& levelPaths = levelFiles.pathsAsked();
    for (std::size_t i = 0; i < levelPaths.size(); ++i)
        readFiles.push_back({levelPaths[i], i == 0 ? "the level file" : "the level's material library"});
    if (!options.replay.empty())
        readFiles.push_back({options.replay, "the run file"});
    std::vector<NamedFile> writtenFiles;
    if (!options.trace.empty())
        writtenFiles.push_back({options.trace, "the trace file"});
    if (!options.record.empty())
        writtenFiles.push_back({options.record, "the run file"});
    if (!options.routeOut.empty())
        writtenFiles.push_back({options.routeOut, "the route file"});
    if (const std::optional<NamedFile> output = clobberingOutput(writtenFiles, readFiles, problem))
        return unusable(err, output->path, problem);

    Trace trace;
    if (!options.trace.empty() && !trace.open(options.trace, problem))
        return unusable(err, options.trace, problem);

    FPCamera& camera = *new FPCamera(); // lives with the world, until the process ends
    camera.name = "camera";
    const World world = buildHeadlessWorld(camera);
    GameNode* level = nullptr;
    try {
        level = loadLevel(options.level, levelFiles, *world.engine);
    } catch (const std::exception& error) {
        return unusable(err, options.level, error.what());
    }
    if (!level)
        return unusable(err, options.level, "the level cannot be imported");
    attachLevel(world, level);

    // A version 1 run replays frame by frame with the variable step it was
    // recorded with.
    std::optional<RouteRecorder> route;
    if (!options.routeOut.empty())
        route.emplace(options.routeStep);
    if (!options.replay.empty() && !recorded.fixedTick()) {
        Simulation simulation(world, nullptr, 0.0f);
        for (const RunFrame& frame : recorded.frames) {
            simulation.step(frame);
            if (trace.enabled())
                trace.line(simulation, frame.keys, frame.yaw, frame.pitch);
            if (route)
                route->after(simulation);
        }
        if (!trace.close(problem))
            return unusable(err, options.trace, problem);
        if (route && !writeRoute(*route, options.routeOut, problem))
            return unusable(err, options.routeOut, problem);
        const RunOutcome outcome = simulation.outcome();
        out << describe(simulation) << (outcome == recorded.recorded ? ", as recorded" : ", NOT as recorded")
            << std::endl;
        return outcome.reachedGoal() ? SIM_EXIT_GOAL : SIM_EXIT_NO_GOAL;
    }

    // Everything else runs the game's own per-frame code: frames of 1/fps s
    // (or of one tick each), the ticks they hold, the world drawn between.
    SessionSetup setup;
    setup.world = world;
    setup.camera = &camera;
    setup.levelRoot = level;
    setup.levelChecksum = checksum;
    setup.tickLength = options.replay.empty() ? TICK_LENGTH : recorded.tickLength;
    PlaySession session(setup);
    SimulatorTicks inputs(session, trace);
    inputs.route = route ? &*route : nullptr;
    std::optional<Autopilot> pilot;
    if (!options.replay.empty()) {
        inputs.recorded.emplace(recorded);
    } else {
        std::vector<glm::vec3> route;
        if (!findRoute(*level, route, problem))
            return unusable(err, options.level, problem);
        pilot.emplace(route, *world.engine->scene);
        inputs.pilot = &*pilot;
        inputs.tickLimit = static_cast<int64_t>(std::ceil(options.timeLimit / static_cast<double>(TICK_LENGTH)));
    }
    const double frameSeconds = options.fps > 0 ? 1.0 / options.fps : static_cast<double>(setup.tickLength);
    while (!inputs.ended)
        session.frame(frameSeconds, inputs);
    inputs.finish();
    if (!trace.close(problem))
        return unusable(err, options.trace, problem);

    if (route && !writeRoute(*route, options.routeOut, problem))
        return unusable(err, options.routeOut, problem);

    const Simulation& simulation = session.run();
    const RunOutcome outcome = simulation.outcome();
    if (!options.replay.empty()) {
        out << describe(simulation) << (outcome == recorded.recorded ? ", as recorded" : ", NOT as recorded")
            << "\n" << describeSplits(simulation) << std::flush;
        return outcome.reachedGoal() ? SIM_EXIT_GOAL : SIM_EXIT_NO_GOAL;
    }
    RunFile run = session.recordedRun();
    run.recorded = outcome;
    if (!options.record.empty() && !writeRunFile(options.record, run, problem))
        return unusable(err, options.record, problem);
    out << describe(simulation) << "\n" << describeSplits(simulation) << std::flush;
    return simulation.finished() ? SIM_EXIT_GOAL : SIM_EXIT_NO_GOAL;
}

} // namespace velorun
