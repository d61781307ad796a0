#pragma once
// A verification worker: takes pending runs' jobs from the board with a
// lease, replays each in a child process (Verifier), and writes the verdict
// once. A worker keeps one level loaded for its whole life and takes that
// level's jobs first; a job of another level makes it start itself afresh
// (exec), holding the job, since the game's world is one per process.
#include "BoardStore.h"
#include "Verifier.h"

#include <atomic>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace velorun::board {

struct WorkerSettings {
    std::string storeFolder;
    ReplayLimits limits;
    int64_t leaseBaseMs = 30'000;
    int pollMs = 100; // between looks for work while there is none
    // Set: the job this worker holds from before it started itself afresh.
    std::optional<int64_t> heldJob;
    // Starts this worker afresh to take the job; it does not return when it
    // works. Tests leave it unset: the job is then given back.
    std::function<void(int64_t job)> restartFor;
};

// Works until stop is set; lines on log for each verdict and problem.
void runWorker(BoardStore& store, const WorkerSettings& settings, const std::atomic<bool>& stop, std::ostream& log);

// The lease a job takes per tick of its run: its replay's wall-clock bound.
double leasePerTickMs(const ReplayLimits& limits);

} // namespace velorun::board
