/*
 * Joins a replay's name, progress, length, speed and pause state into one line of text.
 */
#include "TimerText.h"

#include "run/RunTime.h"

#include <cstdio>

namespace velorun {

std::string formatReplayStatus(const ReplayStatus& status)
{
    // Integer division rounds down: 199 of 200 steps gives 99. Zero steps gives 100, avoiding a
    // division by zero.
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
