#pragma once
// The HUD timer: time since the process started, frozen at the finish time
// once the run is finished, as "mm:ss.mmm" (formatTimerText, RunTime.h); and
// the line a watched replay shows.
#include "run/RunTime.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velorun {

class Game;

// What the HUD says of a watched run: that it is one, its file's name, how
// far it has been played (by its steps; never 100% before the last one) and
// its whole length (a run file may hold hours), then the speed when not 1x
// and whether it is paused: "REPLAY level.vrun 41% of 00:14.253 2x PAUSED".
struct ReplayStatus {
    std::string name;
    std::size_t stepsPlayed = 0;
    std::size_t steps = 0;
    double seconds = 0.0;
    double speed = 1.0;
    bool paused = false;
};
std::string formatReplayStatus(const ReplayStatus& status);

// The clock reading the timer shows: the finish time once finished, else now.
int64_t timerReading(bool finished, int64_t finishTicks, int64_t nowTicks);

// This frame's timer text for the game, counted from startTime (Clock.h).
std::string currentTimerText(const Game& game);

} // namespace velorun
