/*
 * Turns seconds and clock ticks into the whole milliseconds and the text a player reads; run times
 * and timer ticks both end in formatTimerText, so they are truncated alike.
 */
#include "RunTime.h"

#include <cmath>
#include <cstdio>

namespace velorun {

int64_t runMilliseconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    return std::llround(seconds * 1e7) / CLOCK_TICKS_PER_MILLISECOND;
}

int64_t shownDifference(double seconds, double bestSeconds)
{
    // Each time is truncated before subtracting: 10.0009 against 9.9991 gives 10000 - 9999 = 1,
    // matching the two times on screen.
    return runMilliseconds(seconds) - runMilliseconds(bestSeconds);
}

std::string formatTimerText(int64_t elapsedTicks)
{
    const int64_t totalMilliseconds = elapsedTicks / CLOCK_TICKS_PER_MILLISECOND;
    const long long minutes = totalMilliseconds / 60'000;
    const long long seconds = totalMilliseconds % 60'000 / 1'000;
    const long long milliseconds = totalMilliseconds % 1'000;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", minutes, seconds, milliseconds);
    return text;
}

std::string formatRunTime(double seconds)
{
    return formatTimerText(runMilliseconds(seconds) * CLOCK_TICKS_PER_MILLISECOND);
}

std::string formatTimeDifference(int64_t milliseconds)
{
    // The sign is printed apart from the digits, because -250 / 1000 is 0 and would lose the
    // minus; -250 becomes "-0.250".
    const int64_t magnitude = milliseconds < 0 ? -milliseconds : milliseconds;
    char text[48];
    std::snprintf(text, sizeof text, "%c%lld.%03lld", milliseconds < 0 ? '-' : '+',
                  static_cast<long long>(magnitude / 1000), static_cast<long long>(magnitude % 1000));
    return text;
}

} // namespace velorun
