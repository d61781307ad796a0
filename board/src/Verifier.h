#pragma once
// Replaying submitted runs with the game's own code. A LevelReplayer builds
// the headless world and imports one level into it, once per process: every
// replay then forks a child that plays the run in its copy of that world, so
// the level is never imported again, and a run that never ends, a hostile
// file or a crash of the simulation costs that child, never the caller. The
// child runs under hard limits (CPU seconds, address space, no file writes,
// no new files or processes, killed with its parent) and the parent kills it
// at a wall-clock deadline and caps what it reads back.
//
//   std::unique_ptr<LevelReplayer> level = LevelReplayer::load(model, problem);
//   const Replay replay = level->replayIsolated(run, ReplayLimits{});
//   const Verdict verdict = judge(run, replay);
#include "BoardStore.h"

#include "run/RunFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velorun::board {

struct ReplayLimits {
    double cpuSecondsBase = 5.0;
    // A debug build ticks a few times slower than the 8 us of a release one.
    double cpuSecondsPerTick = 40e-6;
    uint64_t addressSpaceBytes = uint64_t{4} << 30;
    // The wall-clock deadline: this many times the CPU limit.
    double wallFactor = 2.0;
};

// Where the body was, for the run's pictures: seen from above (x, z) with
// its horizontal speed.
struct PathPoint {
    double time = 0.0; // seconds
    double x = 0.0;
    double z = 0.0;
    double speed = 0.0;
};

// At most this many points of a path, one every PATH_TICKS ticks or more.
constexpr std::size_t PATH_POINTS = 2000;
constexpr int64_t PATH_TICKS = 10;

// What a replay came to.
struct Replay {
    bool played = false;   // false: the child failed (failure says how)
    std::string failure;
    RunOutcome outcome;
    std::vector<double> splits; // seconds at each checkpoint reached
    std::vector<PathPoint> path; // decimated, from the start to the end
    std::vector<std::pair<double, double>> checkpoints; // (x, z) of each, in order
};

class LevelReplayer {
public:
    // The world and the level (its model file), once per process: none, with
    // a line in problem, when the level cannot be imported.
    static std::unique_ptr<LevelReplayer> load(const std::string& modelPath, std::string& problem);

    // Plays the run here, in this process's world: only once, and only in a
    // process that is then done with it (a child).
    Replay replayHere(const RunFile& run) const;
    // Plays the run in a child process under limits.
    Replay replayIsolated(const RunFile& run, const ReplayLimits& limits) const;

private:
    struct Loaded;
    explicit LevelReplayer(std::shared_ptr<Loaded> loaded) : loaded(std::move(loaded)) {}
    std::shared_ptr<Loaded> loaded;
};

// Verified when the replay ended as the file records (finish tick and
// fraction, deaths, top speed, final position), with its splits and path;
// otherwise rejected with what differs. build names the game build that
// replayed it.
Verdict judge(const RunFile& run, const Replay& replay, const std::string& build);

// The game build that decides runs: its release and physics version.
std::string gameBuild();

} // namespace velorun::board
