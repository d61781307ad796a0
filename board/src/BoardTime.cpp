#include "BoardTime.h"

#include "run/RunClock.h"
#include "run/Tick.h"
#include "run/RunTime.h"

#include <chrono>
#include <ctime>

namespace velorun::board {

double boardSeconds(int64_t startTick, int64_t finishTick, double fraction)
{
    // runTime's rule for a run of the fixed tick, from the three numbers the
    // board keeps rather than the whole file.
    return clockedSeconds(startTick, finishTick, fraction, static_cast<double>(TICK_LENGTH));
}

std::string boardTimeText(int64_t startTick, int64_t finishTick, double fraction)
{
    return formatRunTime(boardSeconds(startTick, finishTick, fraction));
}

std::string utcText(int64_t unixMs)
{
    const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

int64_t unixMsNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace velorun::board
