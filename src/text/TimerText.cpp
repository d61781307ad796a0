#include "TimerText.h"

#include "framework/Clock.h"
#include "scene/Game.h"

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

} // namespace velorun
