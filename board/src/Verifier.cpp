/*
 * Replays a recorded run in a forked child and decides whether the result matches what its file
 * claims. LevelReplayer::load builds the world once, replayIsolated forks, and the child plays
 * through replayHere, feeding the recorded ticks to a PlaySession. The child's Replay crosses a
 * pipe as JSON, written by encodeReplay and read by decodeReplay. Then judge compares it with the
 * recorded outcome bit for bit, which is why the compared numbers travel as hexadecimal text. The
 * parent's world must stay unplayed, since each child starts from a copy of it.
 */
#include "Verifier.h"

#include "framework/RegularFile.h"
#include "level/LevelImporter.h"
#include "run/PhysicsVersion.h"
#include "run/PlaySession.h"
#include "run/Simulation.h"
#include "scene/FPCamera.h"
#include "physics/PhysicsEngine.h"
#include "world/World.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

namespace velorun::board {

namespace {

// A report stays far below this: about 2000 path points at some 30 bytes each come to roughly 60
// KB. The size is tested after a chunk is appended, so the parent may briefly hold up to 4096
// bytes more.
constexpr std::size_t MAX_REPORT_BYTES = 1 << 20; // what a child may send back
constexpr rlim_t CHILD_OPEN_FILES = 64;

// Sanitizer builds reserve terabytes of address space for their shadow
// memory: no address-space limit there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool LIMIT_ADDRESS_SPACE = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool LIMIT_ADDRESS_SPACE = false;
#else
constexpr bool LIMIT_ADDRESS_SPACE = true;
#endif
#else
constexpr bool LIMIT_ADDRESS_SPACE = true;
#endif

// The run's ticks as a frame's inputs, until they are all given. Asked for
// tick n, the world stands where n ticks left it: the path is sampled there,
// so a frame may hold many ticks.
class Ticks final : public TickInputs {
public:
    Ticks(const RunFile& run, std::function<void(int64_t)> before) : recorded(run), before(std::move(before)) {}
    std::optional<RunTick> next(const TickSlot& slot) override
    {
        // The callback runs before the input is handed out, so it sees the world after exactly
        // `given` ticks. The last request, which finds no input, still calls it: a run of 20 ticks
        // gives calls with 0 to 20, the end included.
        before(given);
        std::optional<RunTick> input = recorded.next(slot);
        // The replay loop watches this flag. It turns true only when a tick is asked for and none
        // is left, so the last recorded tick has been played by then.
        ended = !input;
        given += input ? 1 : 0;
        return input;
    }
    bool ended = false;

private:
    RecordedTicks recorded;
    std::function<void(int64_t)> before;
    int64_t given = 0;
};

// A float written so that it reads back exactly.
std::string exactText(double value)
{
    char text[64];
    // %a prints the binary value in hexadecimal, 0.5 as 0x1p-1, so nothing is rounded. A float
    // widened to double for this call comes back as the same float from strtof.
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// Runs in the child. The keys and the order inside each array must match decodeReplay, which reads
// them by name and index. Outcome and splits are written exactly, while path and checkpoints are
// rounded: a time of 12.34567 goes out as 12.346.
std::string encodeReplay(const Replay& replay)
{
    nlohmann::json splits = nlohmann::json::array();
    for (double split : replay.splits)
        splits.push_back(exactText(split));
    // The pictures' numbers need no exactness: short decimals keep a long
    // run's report small.
    nlohmann::json path = nlohmann::json::array();
    for (const PathPoint& p : replay.path)
        path.push_back({std::round(p.time * 1000.0) / 1000.0, std::round(p.x * 100.0) / 100.0, std::round(p.z * 100.0) / 100.0,
                        std::round(p.speed * 100.0) / 100.0});
    nlohmann::json checkpoints = nlohmann::json::array();
    for (const auto& [x, z] : replay.checkpoints)
        checkpoints.push_back({std::round(x * 100.0) / 100.0, std::round(z * 100.0) / 100.0});
    const RunOutcome& o = replay.outcome;
    nlohmann::json report = {
        {"path", path},
        {"checkpoints", checkpoints},
        {"finish", o.finishTick},
        {"fraction", exactText(o.finishFraction)},
        {"deaths", o.deaths},
        {"top_speed", exactText(o.topSpeed)},
        {"position", {exactText(o.finalPosition.x), exactText(o.finalPosition.y), exactText(o.finalPosition.z)}},
        {"splits", splits},
    };
    return report.dump();
}

// Takes only a JSON string: a plain number makes get throw, which decodeReplay turns into a failed
// report.
float readFloat(const nlohmann::json& value) { return std::strtof(value.get<std::string>().c_str(), nullptr); }

// Treats a missing key, a wrong type and cut-off text alike, since the library throws for each.
// Values are stored as they are read, so after a false return the replay may be half filled. For
// that reason played is set last, and the caller must go by the result.
bool decodeReplay(const std::string& text, Replay& replay)
{
    try {
        const nlohmann::json report = nlohmann::json::parse(text);
        RunOutcome& o = replay.outcome;
        o.finishTick = report.at("finish").get<int64_t>();
        o.finishFraction = readFloat(report.at("fraction"));
        o.deaths = report.at("deaths").get<uint32_t>();
        o.topSpeed = readFloat(report.at("top_speed"));
        const nlohmann::json& p = report.at("position");
        o.finalPosition = {readFloat(p.at(0)), readFloat(p.at(1)), readFloat(p.at(2))};
        for (const nlohmann::json& split : report.at("splits"))
            replay.splits.push_back(std::strtod(split.get<std::string>().c_str(), nullptr));
        for (const nlohmann::json& p : report.at("path"))
            replay.path.push_back(PathPoint{p.at(0).get<double>(), p.at(1).get<double>(), p.at(2).get<double>(), p.at(3).get<double>()});
        for (const nlohmann::json& c : report.at("checkpoints"))
            replay.checkpoints.emplace_back(c.at(0).get<double>(), c.at(1).get<double>());
        replay.played = true;
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

void limit(int resource, rlim_t value)
{
    // Soft and hard limit are the same, so an unprivileged child cannot raise its bound again
    // later.
    const rlimit bound{value, value};
    setrlimit(resource, &bound);
}

// In the child, before the replay: what it may use.
void confine(const ReplayLimits& limits, rlim_t cpuSeconds, pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died between fork and prctl, in which case no death signal would ever
    // come. A changed parent id shows that, and the child leaves at once.
    if (getppid() != parent)
        _exit(127);
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    limit(RLIMIT_CPU, cpuSeconds);
    if (LIMIT_ADDRESS_SPACE)
        limit(RLIMIT_AS, limits.addressSpaceBytes);
    // A size of zero stops regular files from growing but does not apply to pipes, so the report
    // can still be sent.
    limit(RLIMIT_FSIZE, 0);
    limit(RLIMIT_NOFILE, CHILD_OPEN_FILES);
    limit(RLIMIT_NPROC, 0);
    limit(RLIMIT_CORE, 0);
}

std::string exactOrFixed(double value)
{
    char text[64];
    // Nine significant digits tell any two different floats apart, so a mismatch found by judge
    // never prints as two equal numbers. The float nearest to 0.1 shows as 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

} // namespace

// What every replay starts from. The parent only holds it, and the forked child changes its own
// copy-on-write pages when it plays.
struct LevelReplayer::Loaded {
    FPCamera* camera = nullptr;
    World world;
    GameNode* level = nullptr;
};

std::unique_ptr<LevelReplayer> LevelReplayer::load(const std::string& modelPath, std::string& problem)
{
    auto loaded = std::make_shared<Loaded>();
    loaded->camera = new FPCamera(); // lives with the world, until the process ends
    loaded->camera->name = "camera";
    loaded->world = buildHeadlessWorld(*loaded->camera);
    LevelLoadOptions options;
    // The importer can report a failure in three ways: a line written here, an exception, or a
    // null level. Each ends in a null return, and a line is filled in below if the importer left
    // none.
    options.problem = &problem;
    try {
        loaded->level = loadLevel(modelPath, *loaded->world.engine, options);
    } catch (const std::exception& error) {
        problem = error.what();
        return nullptr;
    }
    if (!loaded->level) {
        if (problem.empty())
            problem = "the level cannot be imported";
        return nullptr;
    }
    attachLevel(loaded->world, loaded->level);
    return std::unique_ptr<LevelReplayer>(new LevelReplayer(loaded));
}

Replay LevelReplayer::replayHere(const RunFile& run) const
{
    // The game's own per-frame code, as velorun-sim replays a run.
    SessionSetup setup;
    setup.world = loaded->world;
    setup.camera = loaded->camera;
    setup.levelRoot = loaded->level;
    setup.levelChecksum = run.levelChecksum;
    setup.tickLength = run.tickLength;
    PlaySession session(setup);
    Replay replay;
    // Ticks between two path points, stretched for long runs to keep within PATH_POINTS. For
    // 20,000 steps it is 20000 / 2000 + 1 = 11, giving points at ticks 0, 11, up to 19998. For
    // 6000 steps the quotient gives 4, so PATH_TICKS wins with 10.
    const int64_t every = std::max<int64_t>(PATH_TICKS, static_cast<int64_t>(run.stepCount() / PATH_POINTS) + 1);
    const auto sample = [&] {
        const Simulation& simulation = session.run();
        const glm::vec3 at = simulation.position();
        const glm::vec3 velocity = simulation.velocity();
        replay.path.push_back(PathPoint{simulation.simulatedTime(), at.x, at.z, std::hypot(velocity.x, velocity.z)});
    };
    // One point for tick 0 and one for an end that falls between samples: 20,000 steps at every 11
    // ticks give 1818 + 2 = 1820.
    replay.path.reserve(static_cast<std::size_t>(run.stepCount() / every) + 2);
    Ticks inputs(run, [&](int64_t ticks) {
        if (ticks % every == 0)
            sample();
    });
    // Frames of the most ticks a frame holds: the run is the same at any
    // frame rate, and the bodies are drawn between ticks (for no one here)
    // once a frame rather than after every tick.
    const double frameSeconds = static_cast<double>(setup.tickLength) * MAX_TICKS_PER_FRAME;
    while (!inputs.ended)
        session.frame(frameSeconds, inputs);
    // An end on a multiple of `every` was already sampled by the last request for input. Testing
    // the remainder adds the final position in the other cases without doubling it.
    if (session.run().tickCount() % every != 0)
        sample();
    // Each checkpoint becomes the middle of its box seen from above: x from 2 to 6 gives 4.
    for (const Checkpoint& checkpoint : session.run().checkpoints())
        replay.checkpoints.emplace_back((checkpoint.bounds.min.x + checkpoint.bounds.max.x) / 2.0f,
                                        (checkpoint.bounds.min.z + checkpoint.bounds.max.z) / 2.0f);
    replay.played = true;
    replay.outcome = session.run().outcome();
    replay.splits = session.run().splits();
    return replay;
}

// Every way the child can end becomes a Replay: either played with its data, or not played with a
// line in failure. The pipe is read to its end before the exit is awaited, because a report larger
// than the pipe's buffer would otherwise leave the child blocked in its write.
Replay LevelReplayer::replayIsolated(const RunFile& run, const ReplayLimits& limits) const
{
    Replay replay;
    const double cpu = limits.cpuSecondsBase + limits.cpuSecondsPerTick * static_cast<double>(run.stepCount());
    // RLIMIT_CPU counts whole seconds, so the bound is rounded up. With the default limits, 60,000
    // steps give 5 + 60000 * 0.00004 = 7.4, hence 8 CPU seconds and a wall-clock deadline of about
    // 14.8 seconds.
    const auto cpuSeconds = static_cast<rlim_t>(std::ceil(cpu));
    const auto wall = std::chrono::milliseconds(static_cast<int64_t>(cpu * limits.wallFactor * 1000.0));
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        replay.failure = std::string("cannot make a pipe: ") + std::strerror(errno);
        return replay;
    }
    // Text still buffered in stdio would be copied by the fork, and a flush in the child could
    // then write it a second time.
    std::fflush(nullptr);
    // Taken before the fork, so that the child can compare it with getppid in confine.
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        replay.failure = std::string("cannot start a replay: ") + std::strerror(errno);
        return replay;
    }
    if (child == 0) {
        close(fds[0]);
        confine(limits, cpuSeconds, parent);
        const std::string report = encodeReplay(replayHere(run));
        const bool sent = writeAll(fds[1], report.data(), report.size());
        // _exit skips the exit handlers and static destructors inherited from the parent, which
        // belong to the parent's state.
        _exit(sent ? 0 : 1);
    }
    // The parent has to drop its own write end: while it stays open, read would never report the
    // end of the data, even after the child is gone.
    close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + wall;
    std::string report;
    bool timedOut = false;
    bool tooMuch = false;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd waiting{fds[0], POLLIN, 0};
        // Waits a second at most and then works out the remaining time again. A timeout or an
        // error just goes round the loop, which the deadline ends in any case.
        const int ready = poll(&waiting, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        report.append(buffer, static_cast<std::size_t>(n));
        if (report.size() > MAX_REPORT_BYTES) {
            tooMuch = true;
            break;
        }
    }
    close(fds[0]);
    // The report is in; the child has only to exit, by the deadline still.
    // Its exit is waited for on a pidfd: a sleep between polls would leave
    // the core idle for longer than a short run's exit takes.
    int status = 0;
    bool reaped = false;
    // Where the kernel has no pidfd_open this is -1, and the loop below falls back to short
    // sleeps. After a timeout or an oversized report the child is killed anyway, so no descriptor
    // is opened.
    const int exited = timedOut || tooMuch ? -1 : static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    while (!timedOut && !tooMuch) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            reaped = true;
            break;
        }
        if (done < 0 && errno != EINTR)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        if (exited >= 0) {
            pollfd waiting{exited, POLLIN, 0};
            poll(&waiting, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
        } else {
            usleep(200);
        }
    }
    if (exited >= 0)
        close(exited);
    // The second, blocking waitpid collects the killed child, so none stays behind as a zombie.
    if (!reaped) {
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // The order matters: a child killed just above also ended by SIGKILL, so the parent's own
    // reasons are tested before the signal is read as the CPU limit.
    if (timedOut) {
        replay.failure = "its replay ran past the time limit";
    } else if (tooMuch) {
        replay.failure = "its replay sent back more than a report";
    } else if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        replay.failure = signal == SIGXCPU || signal == SIGKILL ? "its replay ran past the CPU limit"
                                                                : "its replay crashed (signal " + std::to_string(signal) + ")";
    } else if (WEXITSTATUS(status) != 0 || !decodeReplay(report, replay)) {
        replay.failure = "its replay ended without a report (exit " + std::to_string(WEXITSTATUS(status)) + ")";
        replay.played = false;
    }
    return replay;
}

// Rejects at the first stage that fails: no replay, goal not reached, then differing values. These
// last are gathered first, so the reason names all of them. verified is set only after every
// comparison has passed.
Verdict judge(const RunFile& run, const Replay& replay, const std::string& build)
{
    Verdict verdict;
    verdict.build = build;
    if (!replay.played) {
        verdict.reason = replay.failure;
        return verdict;
    }
    const RunOutcome& got = replay.outcome;
    const RunOutcome& claimed = run.recorded;
    if (!got.reachedGoal()) {
        verdict.reason = "its replay does not reach the goal (the file claims tick " + std::to_string(claimed.finishTick) + ")";
        return verdict;
    }
    std::vector<std::string> differences;
    // Compared without a tolerance on purpose: the same inputs and physics must give the same
    // bits, and the hexadecimal report has kept them.
    if (got.finishTick != claimed.finishTick || got.finishFraction != claimed.finishFraction)
        differences.push_back("finish tick " + std::to_string(got.finishTick) + " + " + exactOrFixed(got.finishFraction) +
                              " (recorded " + std::to_string(claimed.finishTick) + " + " +
                              exactOrFixed(claimed.finishFraction) + ")");
    if (got.deaths != claimed.deaths)
        differences.push_back("deaths " + std::to_string(got.deaths) + " (recorded " + std::to_string(claimed.deaths) + ")");
    if (got.topSpeed != claimed.topSpeed)
        differences.push_back("top speed " + exactOrFixed(got.topSpeed) + " (recorded " + exactOrFixed(claimed.topSpeed) + ")");
    if (got.finalPosition != claimed.finalPosition)
        differences.push_back("final position (" + exactOrFixed(got.finalPosition.x) + ", " + exactOrFixed(got.finalPosition.y) +
                              ", " + exactOrFixed(got.finalPosition.z) + ") (recorded (" + exactOrFixed(claimed.finalPosition.x) +
                              ", " + exactOrFixed(claimed.finalPosition.y) + ", " + exactOrFixed(claimed.finalPosition.z) + "))");
    if (!differences.empty()) {
        std::string reason = "its replay does not end as recorded: ";
        for (std::size_t i = 0; i < differences.size(); ++i)
            reason += (i ? ", " : "") + differences[i];
        verdict.reason = reason;
        return verdict;
    }
    nlohmann::json splits = nlohmann::json::array();
    for (double split : replay.splits)
        splits.push_back(split);
    verdict.verified = true;
    verdict.splits = splits.dump();
    nlohmann::json path = nlohmann::json::array();
    for (const PathPoint& p : replay.path)
        path.push_back({p.time, p.x, p.z, p.speed});
    nlohmann::json checkpoints = nlohmann::json::array();
    for (const auto& [x, z] : replay.checkpoints)
        checkpoints.push_back({x, z});
    verdict.path = nlohmann::json{{"points", path}, {"checkpoints", checkpoints}}.dump();
    return verdict;
}

std::string gameBuild()
{
    return std::string("velorun ") + VELORUN_VERSION + " physics " + std::to_string(GAME_PHYSICS_VERSION);
}

} // namespace velorun::board
