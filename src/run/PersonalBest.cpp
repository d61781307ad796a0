/*
 * Takes a stored run through checking to either shown or rejected. take starts a replay, check
 * advances it, and once it settles as recorded the run, time, path and splits are filled in
 * together; set fills the same fields without a replay. A rejected run outlives forget, so the
 * same file is not replayed again.
 */
#include "run/PersonalBest.h"

#include "run/RunStore.h"
#include "run/RunTime.h"

#include <utility>

namespace velorun {

namespace {

// Ticks of a kept best replayed before the first frame (two minutes of run:
// any ordinary best is shown from the start), then in each drawn frame
// (ahead of the run, which takes at most MAX_TICKS_PER_FRAME).
constexpr std::size_t BEST_TICKS_AT_START = 120 * 120;
constexpr std::size_t BEST_TICKS_PER_FRAME = 600;

} // namespace

void PersonalBest::forget()
{
    replay.reset();
    shown.reset();
    best.reset();
    ghost.clear();
    splits.clear();
}

void PersonalBest::take(const std::optional<RunFile>& onDisk, const LevelBodiesLoader& reloadLevel,
                        const RunStore& store, uint64_t levelChecksum)
{
    if (!onDisk) {
        forget();
        return;
    }
    // An empty optional never equals a run, so with nothing shown, refused or under way a new
    // replay starts.
    if (*onDisk == shown || *onDisk == rejected || (replay && *onDisk == replay->run()))
        return;
    forget();
    replay = std::make_unique<BestReplay>(*onDisk, reloadLevel);
    replayPath = store.bestPath(levelChecksum);
    check(BEST_TICKS_AT_START);
}

void PersonalBest::continueChecking()
{
    check(BEST_TICKS_PER_FRAME);
}

void PersonalBest::check(std::size_t ticks)
{
    if (!replay)
        return;
    switch (replay->advance(ticks)) {
    case BestReplay::State::playing:
        return;
    case BestReplay::State::asRecorded:
        shown = replay->run();
        best = runTime(*shown);
        ghost = std::move(replay->track());
        splits = replay->splits();
        break;
    case BestReplay::State::notAsRecorded:
        warnings.push_back("Personal best ignored: " + replayPath + ": its replay does not end as the file says");
        rejected = replay->run();
        break;
    case BestReplay::State::noLevel:
        // Unlike a refused run, this one is not remembered, so a later take tries it again.
        warnings.push_back("Personal best ignored: the level could not be loaded again to replay it");
        break;
    }
    replay.reset();
}

void PersonalBest::set(const RunFile& run, double time, const std::vector<TrackPoint>& track,
                       const std::vector<double>& runSplits)
{
    // Clears ghost and splits before the copies below, so the arguments must not refer to this
    // object's own.
    forget();
    shown = run;
    best = time;
    ghost = track;
    splits = runSplits;
}

std::optional<int64_t> PersonalBest::against(double time) const
{
    if (!best)
        return std::nullopt;
    return shownDifference(time, *best);
}

std::optional<int64_t> PersonalBest::splitAgainst(std::size_t number, double split) const
{
    if (number == 0 || splits.size() < number)
        return std::nullopt;
    // Checkpoints count from 1: with three splits held, number 3 reads index 2 and number 4 gives
    // none.
    return shownDifference(split, splits[number - 1]);
}

} // namespace velorun
