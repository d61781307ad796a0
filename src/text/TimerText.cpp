#include "TimerText.h"

#include "framework/Clock.h"
#include "scene/Game.h"

#include <cmath>
#include <cstdio>

namespace velorun {

namespace {
constexpr int64_t TICKS_PER_MILLISECOND = 10'000;
}

std::string formatTimerText(int64_t elapsedTicks)
{
    const int64_t totalMilliseconds = elapsedTicks / TICKS_PER_MILLISECOND;
    const long long minutes = totalMilliseconds / 60'000;
    const long long seconds = totalMilliseconds % 60'000 / 1'000;
    const long long milliseconds = totalMilliseconds % 1'000;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", minutes, seconds, milliseconds);
    return text;
}

int64_t timerReading(bool finished, int64_t finishTicks, int64_t nowTicks)
{
    return finished ? finishTicks : nowTicks;
}

std::string currentTimerText(const Game& game)
{
    return formatTimerText(timerReading(game.finished, game.finishTicks, systemTicks()) - startTime);
}

int64_t runMilliseconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    return std::llround(seconds * 1e7) / TICKS_PER_MILLISECOND;
}

std::string formatRunTime(double seconds)
{
    return formatTimerText(runMilliseconds(seconds) * TICKS_PER_MILLISECOND);
}

std::string formatTimeDifference(int64_t milliseconds)
{
    const int64_t magnitude = milliseconds < 0 ? -milliseconds : milliseconds;
    char text[48];
    std::snprintf(text, sizeof text, "%c%lld.%03lld", milliseconds < 0 ? '-' : '+',
                  static_cast<long long>(magnitude / 1000), static_cast<long long>(magnitude % 1000));
    return text;
}

std::string formatReplayProgress(std::size_t stepsPlayed, std::size_t steps, double seconds)
{
    const std::size_t percent = steps == 0 ? 100 : stepsPlayed >= steps ? 100 : stepsPlayed * 100 / steps;
    return "REPLAY " + std::to_string(percent) + "% of " + formatRunTime(seconds);
}

} // namespace velorun
