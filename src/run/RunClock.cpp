/*
 * Finds the step a run's time counts from, either by scanning a finished recording or by noting
 * steps as they are played, and turns two points of a run into seconds.
 */
#include "run/RunClock.h"

namespace velorun {

bool startsTheClock(uint8_t keys)
{
    return (keys & RUN_CLOCK_KEYS) != 0;
}

int64_t firstMoveTick(const RunFile& run)
{
    const int64_t steps = static_cast<int64_t>(run.stepCount());
    // A finish beyond the recorded steps is ignored and the whole run scanned. An empty run makes
    // last -1, so the loop is skipped.
    const int64_t last = run.recorded.reachedGoal() && run.recorded.finishTick < steps ? run.recorded.finishTick
                                                                                        : steps - 1;
    for (int64_t i = 0; i <= last; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (startsTheClock(run.fixedTick() ? run.ticks[at].keys : run.frames[at].keys))
            return i;
    }
    return 0;
}

double clockedSeconds(int64_t startTick, int64_t tick, double fraction, double tickLength)
{
    return (static_cast<double>(tick - startTick) + fraction) * tickLength;
}

void RunClock::note(int64_t step, bool moved)
{
    if (moved && !first)
        first = step;
}

int64_t RunClock::startFor(int64_t at) const
{
    return first && *first <= at ? *first : 0;
}

} // namespace velorun
