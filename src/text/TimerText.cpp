/*
 * Turns clock ticks and run times into the strings the HUD shows. Run times in seconds are first
 * cut to whole milliseconds by runMilliseconds and then go through formatTimerText, so they read
 * like the running timer.
 */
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
    // finishTicks is a clock reading like systemTicks(), not a duration, so startTime is taken off
    // either one.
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
    // The sign is printed apart from the digits: -250 / 1000 is 0, which would lose the minus,
    // while this gives "-0.250".
    const int64_t magnitude = milliseconds < 0 ? -milliseconds : milliseconds;
    char text[48];
    std::snprintf(text, sizeof text, "%c%lld.%03lld", milliseconds < 0 ? '-' : '+',
                  static_cast<long long>(magnitude / 1000), static_cast<long long>(magnitude % 1000));
    return text;
}

std::string formatReplayStatus(const ReplayStatus& status)
{
    // The division rounds down, so 199 of 200 steps gives 99. A run with no steps counts as 100,
    // which also avoids dividing by zero.
    const std::size_t percent =
        status.steps == 0 || status.stepsPlayed >= status.steps ? 100 : status.stepsPlayed * 100 / status.steps;
    std::string text = "REPLAY " + status.name + " " + std::to_string(percent) + "% of " + formatRunTime(status.seconds);
    if (status.speed != 1.0) {
        char speed[32];
        std::snprintf(speed, sizeof speed, " %gx", status.speed);
        text += speed;
    }
    return status.paused ? text + " PAUSED" : text;
}

} // namespace velorun
